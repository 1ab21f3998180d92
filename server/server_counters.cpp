/*
 * Gives each NetError the label under which ServerCounters::Refused counts it.
 */
#include "server/server_counters.h"

namespace trelvona {

// The text is the key in the `refusals` map, which ServerHost copies into its metrics, so changing
// a string moves the count to a new label. Two codes with the same string would be added together.
const char* ServerCounters::Reason(NetError code) {
  switch (code) {
    case NetError::Ok: return "ok";
    case NetError::InvalidOperation: return "invalid_operation";
    case NetError::InvalidArgument: return "invalid_argument";
    case NetError::RateLimited: return "rate_limited";
    case NetError::NotAllowed: return "not_allowed";
    case NetError::ProtocolMismatch: return "protocol_mismatch";
    case NetError::ServerFull: return "server_full";
    case NetError::ServerDraining: return "server_draining";
    case NetError::RoomNotFound: return "room_not_found";
    case NetError::RoomFull: return "room_full";
    case NetError::RoomClosed: return "room_closed";
    case NetError::RoomNameTaken: return "room_name_taken";
    case NetError::NoMatchFound: return "no_match_found";
    case NetError::WrongPassword: return "wrong_password";
    case NetError::TooManyAttempts: return "too_many_attempts";
    case NetError::NotSubscribed: return "not_subscribed";
    case NetError::UserNotFound: return "user_not_found";
  }
  // Reached by a code that has no case above; all such codes share this one count.
  return "other";
}

}  // namespace trelvona
