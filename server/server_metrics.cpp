/*
 * Renders a metrics snapshot as Prometheus text, appended to one string in a fixed order.
 * Single-valued figures go through Figure, which writes the HELP and TYPE lines and the sample
 * together; families with labels or quantiles write their header once and add their samples by
 * hand. It reads the snapshot's fields without a lock, so no other thread may change them
 * meanwhile.
 */
#include "server/server_metrics.h"

#include <cstdio>

namespace trelvona {
namespace {

// Nine significant digits: 0.25 stays 0.25, while 1234567890 becomes 1.23456789e+09, as does any
// count from a billion up in exponent form.
std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// Written once per family, before its samples, however many labels follow. The help text goes in
// unescaped, so it must hold no line break.
void Family(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void Figure(std::string& out, const char* name, const char* type, const char* help, double value) {
  Family(out, name, type, help);
  out += std::string(name) + " " + Number(value) + "\n";
}

}  // namespace

std::string ServerMetrics::ToPrometheus() const {
  std::string o;
  // Both lambdas append to the same string, so the figures come out in the order of the calls.
  auto gauge = [&](const char* n, const char* h, double v) { Figure(o, n, "gauge", h, v); };
  auto counter = [&](const char* n, const char* h, double v) { Figure(o, n, "counter", h, v); };
  gauge("trelvona_uptime_seconds", "Seconds since the service started.", uptimeSeconds);
  gauge("trelvona_draining", "1 while the service is shutting down and takes no joins.", draining ? 1 : 0);
  gauge("trelvona_rooms", "Rooms open.", static_cast<double>(rooms));
  gauge("trelvona_players", "Players seated in rooms.", static_cast<double>(players));
  gauge("trelvona_kept_seats", "Seats kept for players who left.", static_cast<double>(keptSeats));
  gauge("trelvona_connections", "Room and chat connections.", static_cast<double>(connections));
  gauge("trelvona_handshakes_under_way", "Connections whose handshake has not finished.",
        static_cast<double>(handshakesUnderWay));
  gauge("trelvona_chat_channels", "Chat channels with listeners.", static_cast<double>(chatChannels));
  counter("trelvona_packets_in_total", "Datagrams received.", static_cast<double>(datagramsIn));
  counter("trelvona_packets_out_total", "Datagrams sent.", static_cast<double>(datagramsOut));
  counter("trelvona_bytes_in_total", "Bytes received.", static_cast<double>(bytesIn));
  counter("trelvona_bytes_out_total", "Bytes sent.", static_cast<double>(bytesOut));
  counter("trelvona_records_in_total", "Stream records received from owners.", static_cast<double>(recordsIn));
  counter("trelvona_records_relayed_total", "Stream records relayed to players.", static_cast<double>(recordsRelayed));
  counter("trelvona_relay_packets_total", "Relay packets sent.", static_cast<double>(streamPackets));
  Family(o, "trelvona_refusals_total", "counter", "Requests refused, by reason.");
  // The map is sorted, so reasons keep a stable order between scrapes; an empty map leaves just
  // the header. Reasons are written as they are and must hold no quote, backslash or line break.
  for (const auto& [reason, n] : refusals)
    o += "trelvona_refusals_total{reason=\"" + reason + "\"} " + Number(static_cast<double>(n)) + "\n";
  Family(o, "trelvona_drops_total", "counter", "Packets and connections dropped, by reason.");
  for (const auto& [reason, n] : drops)
    o += "trelvona_drops_total{reason=\"" + reason + "\"} " + Number(static_cast<double>(n)) + "\n";
  Family(o, "trelvona_relay_delay_seconds", "summary",
         "From a record's arrival to its relay, over the last half minute or so.");
  o += "trelvona_relay_delay_seconds{quantile=\"0.5\"} " + Number(relayDelayP50) + "\n";
  o += "trelvona_relay_delay_seconds{quantile=\"0.99\"} " + Number(relayDelayP99) + "\n";
  o += "trelvona_relay_delay_seconds_count " + Number(static_cast<double>(relayDelayCount)) + "\n";
  return o;
}

}  // namespace trelvona
