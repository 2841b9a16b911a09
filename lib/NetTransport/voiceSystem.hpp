#pragma once
// The root of voice over the network on one machine: it holds the voice
// client that every taking-part machine has and the voice server of the
// hosting machine, links the two in-process through a pair of direct
// channels, makes the codecs for recording and for replaying other players,
// and offers device operations whose base versions do nothing (the device
// implementation overrides them).
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/NetTransport/directChannel.hpp"
#include "lib/NetTransport/voiceClient.hpp"
#include "lib/NetTransport/voiceServer.hpp"
#include "lib/NetTransport/voiceSoundBuffer.hpp"
#include "lib/NetTransport/vonCodec.hpp"

class VoNSystem : public RefCountSafe {
public:
  VoNSystem();
  ~VoNSystem() override;
  VoNSystem(const VoNSystem &) = delete;
  VoNSystem &operator=(const VoNSystem &) = delete;

  // A present server end is disconnected (both ends unlink) and dropped
  // before the new server is held.
  virtual void SetServer(VoNServer *server);
  // The old client's devices stop and it is unlinked; the client end is
  // disconnected and dropped. A new client is linked with a client end that
  // still exists.
  virtual void SetClient(VoNClient *client);
  virtual void StopDevices() {}
  // With a server and a client: makes the missing ends, connects them with
  // each other, links the client and registers the host's player (2) on the
  // server. Nothing when both ends exist.
  virtual void ConnectLocal();
  virtual Ref<VoNServer> GetServer() { return _server; }
  virtual Ref<VoNClient> GetClient() { return _client; }
  virtual Ref<DirectChannel> GetServerEnd() { return _serverEnd; }
  virtual Ref<DirectChannel> GetClientEnd() { return _clientEnd; }
  // Speex at the request's rate (8000 for 0) for a Speex request; OpenLPC
  // with the request's frame samples (250 for 0) and 40 bits for an LPC
  // request; else PCM at the system's rate and sample size with 500-sample
  // frames.
  virtual Ref<VoNCodec> CreateCodec(const VoNCodecInfo &request);
  // The first of PCM, Speex and OpenLPC that accepts the block; none when
  // none does.
  virtual Ref<VoNCodec> CreateCodecFromParams(int32_t length, const uint8_t *block);
  virtual int32_t SetPlayback(uint32_t playerId, bool on);
  virtual int32_t SuspendPlayback(uint32_t playerId, bool suspend);
  virtual int32_t SetCapture(bool on);
  // Queries and notifications without a device meaning here, kept with
  // their base answers for callers of the network manager.
  virtual int32_t ReservedQuery1() { return 1; }
  virtual int32_t ReservedQuery2(int32_t) { return 0; }
  virtual int32_t ReservedQuery3(int32_t, int32_t) { return 1; }
  virtual int32_t ReservedQuery4() { return 1; }
  virtual int32_t ReservedQuery5() { return 1; }
  virtual Ref<VoNSoundBuffer> GetPlaybackBuffer(uint32_t playerId) = 0;
  virtual void SetCaptureParams(float a, float b, float c, float d);
  // True: the client ignores codec parameters and makes no new replayers.
  virtual bool IsReplayDisabled() { return false; }
  virtual void ReservedNotify1(int32_t, int32_t, int32_t) {}
  virtual void SetListenerPosition(const Vector3 &position, int32_t ignored);
  virtual void ReservedNotify2(int32_t, int32_t, int32_t, int32_t) {}
  virtual void ReservedNotify3(int32_t, int32_t, int32_t) {}
  virtual bool ReservedFlagsQuery1(int32_t, bool &first, bool &second);
  virtual void ReservedFlagsQuery2(int32_t, bool &first, bool &second);
  virtual void ReservedNotify4(int32_t, int32_t, int32_t) {}
  virtual void ReservedNotify5(int32_t, int32_t, int32_t) {}

  int32_t GetCodecQuality() const { return _codecQuality; }
  int32_t GetSampleRate() const { return _sampleRate; }
  int32_t GetBitsPerSample() const { return _bitsPerSample; }
  int32_t GetParamBitsPerSample() const { return _paramBitsPerSample; }
  const float *GetCaptureParams() const { return _captureParams; }
  const Vector3 &GetListenerPosition() const { return _listenerPosition; }
  uint32_t GetListenerTick() const { return _listenerTick; }

protected:
  Ref<VoNServer> _server;
  Ref<VoNClient> _client;
  Ref<DirectChannel> _serverEnd;
  Ref<DirectChannel> _clientEnd;
  Vector3 _listenerPosition{0, 0, 0};
  uint32_t _listenerTick = 0;
  int32_t _codecQuality = 3;
  int32_t _sampleRate = 8000;
  int32_t _bitsPerSample = 16;
  int32_t _paramBitsPerSample = 16;
  float _captureParams[4] = {-1, -1, -1, -1};
};
