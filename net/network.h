// Multiplayer networking: everything the lobby menu, the waiting room and the
// battle use to play over the network.
//
//   net/protocol.h       line framing and the JSON text on the wire (format, limits)
//   net/messages.h       every lobby and battle message: builders and checked readers
//   net/snapshot.h       the tower snapshot (STATE_UPDATE) and its checked reader
//   net/client.h         NetworkClient, a player's connection
//   net/server.h         WimzelServer, the match server inside the host's game
//   net/room_codes.h     room codes, get_local_ip, decode_room_code
//   net/discovery.h      LAN discovery datagrams (DISCOVERY_BROADCAST_IP override)
//   net/room_registry.h  RoomRegistry, wired by the game to the database
//   net/socket.h         the one socket wrapper underneath
#pragma once

#include "net/client.h"
#include "net/discovery.h"
#include "net/messages.h"
#include "net/protocol.h"
#include "net/room_codes.h"
#include "net/room_registry.h"
#include "net/server.h"
#include "net/snapshot.h"
