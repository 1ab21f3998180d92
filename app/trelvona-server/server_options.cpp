/*
 * Builds the server's command line on CLI11 and runs it. Parse first sets up the TOML reader and
 * --config, then registers the service flags and the log and metrics flags, and parses last, since
 * a flag or file key must be registered to be recognised. Values land directly in the fields of
 * ServerOptions, whose initial contents serve as the defaults. A file key goes through the same
 * range checks and transforms as the flag of that name.
 */
#include "app/trelvona-server/server_options.h"

#include <map>

#include "app/command_line/command_line.h"
#include "app/trelvona-server/toml_config.h"
#include "platform/net/protocol/protocol.h"

namespace trelvona {
namespace {

// Ties the flags to fields of c by reference, so c must outlive the parse; nothing is read from
// the arguments yet. capture_default_str takes the field's value at once, so the help shows what c
// holds on entry, and a flag that is not given leaves that value alone.
void AddServiceFlags(CLI::App& app, ServerConfig& c) {
  app.add_option("--host", c.host, "Address to listen on: IPv4 or IPv6; 0.0.0.0 every IPv4 interface, :: both families")
      ->capture_default_str();
  app.add_option("--port", c.port, "UDP port; 0 picks a free one")->capture_default_str();
  // Range includes both ends: 1 and 60 pass, 0 and 61 end the parse with an error.
  app.add_option("--tick-rate", c.tickRate, "Service ticks per second")
      ->check(CLI::Range(1, 60))
      ->capture_default_str();
  app.add_option("--room-tick-rate", c.roomTickRate, "How often each room relays (a whole divisor of the tick rate)")
      ->check(CLI::Range(1, 60))
      ->capture_default_str();
  // Decimal bounds make CLI11 read the value as a floating-point number, so 2.5 passes here, while
  // the integer bounds of --tick-rate refuse it.
  app.add_option("--relay-wait-ms", c.relayWaitMs, "Longest a room's round of records waits for its owners, ms")
      ->check(CLI::Range(1.0, 200.0))
      ->capture_default_str();
  app.add_option("--early-hold-ms", c.earlyHoldMs,
                 "With a room clock, how long before its room's relay a record still waits for it, ms")
      ->check(CLI::Range(0.0, 1000.0))
      ->capture_default_str();
  app.add_option("--late-gather-ms", c.lateGatherMs,
                 "With a room clock, how long records late for their room's relay wait for others, ms")
      ->check(CLI::Range(0.0, 100.0))
      ->capture_default_str();
  app.add_option("--read-gap-ms", c.readGapMs, "Shortest time between reads of the socket with many connections, ms")
      ->check(CLI::Range(0.0, 50.0))
      ->capture_default_str();
  app.add_option("--max-peers", c.maxPeers, "Connections at most")->check(CLI::Range(1, 4095))->capture_default_str();
  app.add_option("--peers-per-address", c.peersPerAddress, "Connections from one address at most")
      ->check(CLI::Range(1, 4095))
      ->capture_default_str();
  app.add_option("--connects-per-second", c.connectsPerSecondPerAddress, "New connections per second from one address")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  app.add_option("--half-open-per-address", c.halfOpenPerAddress, "Unfinished handshakes from one address at most")
      ->check(CLI::Range(1, 4095))
      ->capture_default_str();
  app.add_option("--half-open-total", c.halfOpenTotal, "Unfinished handshakes in all at most")
      ->check(CLI::Range(1, 4095))
      ->capture_default_str();
  app.add_option("--handshake-timeout", c.handshakeTimeoutSeconds, "Seconds a handshake may take")
      ->check(CLI::Range(0.1, 30.0))
      ->capture_default_str();
  // Zero is in range here, unlike for --handshake-timeout, whose lowest value is 0.1.
  app.add_option("--seat-keep-seconds", c.inactiveSeconds, "Seconds a player who left keeps the seat")
      ->check(CLI::Range(0.0, 600.0))
      ->capture_default_str();
  app.add_option("--kept-seats-per-address", c.keptSeatsPerAddress,
                 "Seats of players who left that one address keeps per room")
      ->check(CLI::Range(0, 32))
      ->capture_default_str();
  app.add_option("--joins-per-second", c.joinsPerSecond, "Joins per second per connection, after the burst")
      ->check(CLI::Range(0.01, 1000.0))
      ->capture_default_str();
  app.add_option("--join-burst", c.joinBurst, "Joins a connection may make at once")
      ->check(CLI::Range(1.0, 1000.0))
      ->capture_default_str();
  app.add_option("--messages-per-second", c.messagesPerSecond, "Requests per second per connection, besides the stream")
      ->check(CLI::Range(1.0, 100000.0))
      ->capture_default_str();
  // 1 << 20 is 1048576, the highest count accepted.
  app.add_option("--max-rooms", c.maxRooms, "Rooms at most")->check(CLI::Range(1, 1 << 20))->capture_default_str();
  app.add_option("--max-channels", c.maxChannels, "Chat channels at most")
      ->check(CLI::Range(1, 1 << 20))
      ->capture_default_str();
  app.add_option("--password-threads", c.passwords.threads, "Threads that check room passwords")
      ->check(CLI::Range(1, 16))
      ->capture_default_str();
  app.add_option("--password-free-guesses", c.passwords.freePerAddress,
                 "Wrong passwords per address before the waits begin")
      ->check(CLI::Range(0, 1000))
      ->capture_default_str();
  app.add_option("--password-free-guesses-per-room", c.passwords.freePerRoom,
                 "Wrong passwords per room before the waits begin")
      ->check(CLI::Range(0, 1000))
      ->capture_default_str();
  app.add_option("--password-max-wait", c.passwords.maxDelayPerAddressSeconds,
                 "Longest wait between guesses of one address, seconds")
      ->check(CLI::Range(0.0, 3600.0))
      ->capture_default_str();
  app.add_option("--password-max-wait-per-room", c.passwords.maxDelayPerRoomSeconds,
                 "Longest wait between guesses at one room, seconds")
      ->check(CLI::Range(0.0, 3600.0))
      ->capture_default_str();
  app.add_option("--password-log-interval", c.passwords.summarySeconds,
                 "Seconds between the summaries of wrong passwords")
      ->check(CLI::Range(1.0, 3600.0))
      ->capture_default_str();
  app.add_option("--redis", c.redis,
                 "HOST:PORT of the Redis whose room directory this node shares with others; none: this node alone");
  // The default named in the help is not filled in here: without the flag, c.advertise keeps the
  // value it came with.
  app.add_option(
      "--advertise", c.advertise,
      "HOST:PORT where clients reach this node, for the other nodes' redirects (default: --host and the port)");
  app.add_option("--seat-reservation-seconds", c.seatReservationSeconds,
                 "How long a seat reserved for a join sent on from another node waits for the player")
      ->check(CLI::Range(0.1, 600.0))
      ->capture_default_str();
  // The transformer swaps the word for its mapped value before CLI11 converts it to bool, so "OFF"
  // gives false. It keeps its own copy of the map, which may therefore be local although parsing
  // happens after this function returns. The empty description keeps the generated list of
  // mappings out of the help. default_str is only help text and does not set the field.
  std::map<std::string, bool> onOff{{"on", true}, {"off", false}};
  app.add_option("--fast-path", c.fastPath, "Batched socket I/O and stream packets past ENet's queues: on or off")
      ->transform(CLI::CheckedTransformer(onOff, CLI::ignore_case).description(""))
      ->type_name("on|off")
      ->default_str("on");
  app.add_option("--drain-seconds", c.drainSeconds, "On SIGTERM, how long rooms may go on before the service closes")
      ->check(CLI::Range(0.0, 3600.0))
      ->capture_default_str();
}

}  // namespace

int ServerOptions::Parse(int argc, char** argv) {
  CommandLine cli("trelvona-server", "trelvona-server: the room and chat service of Trelvona on a UDP port",
                  "(protocol " + std::to_string(kProtocolVersion) + ")");
  CLI::App& app = cli.app();
  // Replaces CLI11's own config reader, so that the file named by --config goes through
  // TomlConfig.
  app.config_formatter(std::make_shared<TomlConfig>());
  // A key that matches no flag is an error: a misspelt "tick-rates = 20" stops the start instead
  // of being ignored.
  app.allow_config_extras(CLI::config_extras_mode::error);
  // The empty default name means no file is read unless one is named. CLI11 applies a file's value
  // only to options still without one: with "tick-rate = 20" in the file and --tick-rate 30 given,
  // the result is 30.
  app.set_config("--config", "", "TOML file whose keys are these flags' names (flags given here win)")
      ->type_name("FILE");
  AddServiceFlags(app, service);
  std::map<std::string, ServiceLogLevel> levels{
      {"info", ServiceLogLevel::Info}, {"warning", ServiceLogLevel::Warning}, {"error", ServiceLogLevel::Error}};
  app.add_option("--log-file", logFile, "Append the log to this file instead of stderr");
  // Names match in any case, so "Warning" selects ServiceLogLevel::Warning. The default shown is
  // written by hand and has to follow the initial value of logLevel.
  app.add_option("--log-level", logLevel, "Least level logged: info, warning or error")
      ->transform(CLI::CheckedTransformer(levels, CLI::ignore_case).description(""))
      ->type_name("LEVEL")
      ->default_str("info");
  // The check applies only to a value that is given, so the initial -1 survives as "off" although
  // it lies outside the range. Port 0 is a real request, which is why main tests for >= 0.
  app.add_option("--metrics-port", metricsPort,
                 "Serve /metrics and /healthz over HTTP on this port (0 picks a free one); off when not given")
      ->check(CLI::Range(0, 65535));
  app.add_option("--metrics-host", metricsHost, "Address of the metrics endpoint")->capture_default_str();
  return cli.Parse(argc, argv);
}

}  // namespace trelvona
