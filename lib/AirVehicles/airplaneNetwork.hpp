#pragma once
// Source positions of the AI airplane's network checks: the message-class
// assertions of its update (103) and position update (104) transfers and
// errors.
namespace AirplaneNetworkSource {
constexpr const char *File = "Lib/airplane";
constexpr int UpdateLine = 3412;
constexpr int PositionLine = 3448;
constexpr int UpdateErrorLine = 3487;
constexpr int PositionErrorLine = 3512;
constexpr const char *UpdateExpression = "dynamic_cast<NetworkMessageUpdateAirplane *>(ctx.GetNetworkMessage())";
constexpr const char *PositionExpression =
    "dynamic_cast<NetworkMessageUpdatePositionAirplane *>(ctx.GetNetworkMessage())";
} // namespace AirplaneNetworkSource
