// The transfers of the voice, speaker and mute-list messages: the check of
// the data class, then every item in order, each copied unchanged.
#include "lib/Network/voiceMessages.hpp"

#define VOICE_MESSAGE_TRANSFER(Name, ITEMS) NETWORK_SESSION_TRANSFER(Name, Name##Message, ITEMS)
NETWORK_VOICE_MESSAGE_TABLE(VOICE_MESSAGE_TRANSFER)
