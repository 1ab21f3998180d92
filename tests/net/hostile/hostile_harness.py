#!/usr/bin/env python3
"""Hostile clients against a real trelvona-server on loopback.

Speaks the room and chat protocol from its description with Debian's ENet and msgpack
bindings (none of the game's client code). One case per attack, each printing the
figure it reaches, while a room of honest players streams records throughout in a
process of its own and must lose none. The metrics endpoint is read during the load,
and the run ends by draining the server with SIGTERM.

usage: hostile_harness.py PATH/TO/trelvona-server
"""
import multiprocessing
import os
import random
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

import enet
import msgpack

PROTOCOL = 3
APP = "harness"
M = dict(Hello=1, SetNick=2, JoinLobby=3, CreateRoom=5, JoinRoom=6, LeaveRoom=10, Instantiate=14, Stream=16,
         SnapshotDone=19, Welcome=64, Refused=65, RoomList=68, RoomJoined=69, RoomLeft=70, JoinFailed=71,
         PlayerJoined=72, PlayerLeft=73, StreamBatch=81, SnapshotEnd=85, LateStreamBatch=86, ServerDraining=87,
         OpRefused=84, ChatHello=128, ChatSubscribe=129, ChatPublish=131, ChatWelcome=160, ChatSubscribed=161,
         ChatMessages=163, ChatError=168)
E = dict(RateLimited=3, NotAllowed=4, ServerDraining=7, RoomFull=11, WrongPassword=15, TooManyAttempts=16,
         NotSubscribed=20)

FIGURES = []
FAILURES = []


def figure(text):
    FIGURES.append(text)
    print("FIGURE: " + text, flush=True)


def check(ok, text):
    print(("ok:     " if ok else "FAILED: ") + text, flush=True)
    if not ok:
        FAILURES.append(text)


def pack(*values):
    return b"".join(msgpack.packb(v, use_bin_type=True, use_single_float=True) for v in values)


def unpack(data):
    u = msgpack.Unpacker(raw=False)
    u.feed(data)
    return list(u)


class Client:
    """One ENet connection that keeps what arrives, message by message."""

    def __init__(self, port, address="127.0.0.1", source=None):
        bind = enet.Address(source.encode(), 0) if source else None
        self.host = enet.Host(bind, 1, 2, 0, 0)
        self.peer = self.host.connect(enet.Address(address.encode(), port), 2)
        self.inbox = []
        self.connected = False
        self.closed = False

    def pump(self, wait_ms=0):
        ev = self.host.service(wait_ms)
        while ev is not None and ev.type != enet.EVENT_TYPE_NONE:
            if ev.type == enet.EVENT_TYPE_CONNECT:
                self.connected = True
            elif ev.type == enet.EVENT_TYPE_DISCONNECT:
                self.closed = True
            elif ev.type == enet.EVENT_TYPE_RECEIVE:
                self.inbox.append(unpack(ev.packet.data))
            ev = self.host.service(0)

    def send(self, *values, stream=False):
        flags = 0 if stream else enet.PACKET_FLAG_RELIABLE
        self.peer.send(1 if stream else 0, enet.Packet(pack(*values), flags))
        self.host.flush()

    def take(self, kinds):
        for i, m in enumerate(self.inbox):
            if m and m[0] in kinds:
                return self.inbox.pop(i)
        return None

    def wait(self, *kinds, timeout=3.0):
        deadline = time.monotonic() + timeout
        while True:
            m = self.take(kinds)
            if m is not None or self.closed or time.monotonic() > deadline:
                return m
            self.pump(2)

    def wait_connected(self, timeout=3.0):
        deadline = time.monotonic() + timeout
        while not self.connected and not self.closed and time.monotonic() < deadline:
            self.pump(2)
        return self.connected

    def close(self):
        self.peer.disconnect_now(0)
        self.host.flush()


def room_player(port, nick, source=None, patient=False):
    """A connection that said hello. A patient one tries again while the server refuses
    new connections from its address (20 a second)."""
    deadline = time.monotonic() + 3
    while True:
        c = Client(port, source=source)
        if c.wait_connected():
            c.send(M["Hello"], PROTOCOL, APP, nick)
            if c.wait(M["Welcome"]):
                return c
        assert patient and time.monotonic() < deadline, "no welcome for %s: closed %s" % (nick, c.closed)
        time.sleep(0.05)


def finish_join(c, reply):
    """After RoomJoined: the chat token, then the objects until SnapshotEnd."""
    if reply is None or reply[0] != M["RoomJoined"]:
        return None
    c.wait(M["SnapshotEnd"])
    c.send(M["SnapshotDone"])
    # created, name, max, visible, open, locked, props, keys, actor, master, scene, rejoin token, chat token, ...
    return {"actor": reply[9], "chat_token": reply[13]}


def create_room(c, name, password=""):
    c.send(M["CreateRoom"], name, 12, True, True, {}, [], password)
    return finish_join(c, c.wait(M["RoomJoined"], M["JoinFailed"]))


def join_room(c, name, password=""):
    """The seat, or the failure code."""
    c.send(M["JoinRoom"], name, password)
    reply = c.wait(M["RoomJoined"], M["JoinFailed"])
    if reply is None:
        return None, None
    if reply[0] == M["JoinFailed"]:
        return None, reply[2]
    return finish_join(c, reply), 0


def leave_room(c):
    c.send(M["LeaveRoom"])
    return c.wait(M["RoomLeft"]) is not None


def listed_count(port, room):
    c = room_player(port, "Lister")
    c.send(M["JoinLobby"])
    deadline = time.monotonic() + 2
    count = None
    while time.monotonic() < deadline and count is None:
        m = c.wait(M["RoomList"], timeout=0.5)
        if m:
            for entry in m[1:]:
                if entry[0] == room and not entry[5]:
                    count = entry[1]
    c.close()
    return count


# ---- the honest room --------------------------------------------------------------


def honest_room(port, players, ready, stop, results):
    """Players in one room stream a numbered record every 100 ms; each counts what it got."""
    clients = []
    for i in range(players):
        c = room_player(port, "Honest%d" % i)
        seat = create_room(c, "Honest") if i == 0 else join_room(c, "Honest")[0]
        assert seat, "honest player %d has no seat" % i
        view = seat["actor"] * 1000 + 1
        c.send(M["Instantiate"], view, "Car", [0.0, 0.0, 0.0], [0.0, 0.0, 0.0, 1.0], 0, [])
        clients.append({"c": c, "view": view, "sent": 0, "got": {}})
    time.sleep(0.3)
    for h in clients:
        h["c"].pump(0)
        h["c"].inbox.clear()
    ready.set()
    next_send = time.monotonic()
    draining_at = None
    while True:
        now = time.monotonic()
        if draining_at is None and now >= next_send and not stop.is_set():
            next_send += 0.1
            for h in clients:
                h["sent"] += 1
                s = h["sent"]
                h["c"].send(M["Stream"], [h["view"], s, s, pack(s, True)], stream=True)
        for h in clients:
            h["c"].pump(0)
            for m in h["c"].inbox:
                if m and m[0] in (M["StreamBatch"], M["LateStreamBatch"]):
                    for view, _tick, seq, _payload in m[1:]:
                        h["got"].setdefault(view, set()).add(seq)
                elif m and m[0] == M["ServerDraining"] and draining_at is None:
                    draining_at = now
            h["c"].inbox.clear()
        # Records in flight when the sending stopped still arrive; then count.
        if (draining_at and now - draining_at > 0.5) or (stop.is_set() and draining_at is None and now - next_send > 0.5):
            break
        time.sleep(0.002)
    sent = {h["view"]: h["sent"] for h in clients}
    lost = 0
    expected = 0
    for h in clients:
        for view, n in sent.items():
            if view == h["view"]:
                continue
            expected += n
            lost += n - len(h["got"].get(view, set()) & set(range(1, n + 1)))
    # Stay connected: the server's drain waits for seated players, so it is seen to end them.
    closed_by_server = False
    deadline = time.monotonic() + 6
    while draining_at and time.monotonic() < deadline and not closed_by_server:
        for h in clients:
            h["c"].pump(5)
        closed_by_server = all(h["c"].closed for h in clients)
    results.put({"expected": expected, "lost": lost, "draining_told": draining_at is not None,
                 "closed_by_server": closed_by_server})


# ---- the attacks ------------------------------------------------------------------


def guess(c, room, password):
    _seat, code = join_room(c, room, password)
    return 0 if _seat else code


def password_per_address(port, seconds):
    owner = room_player(port, "VaultOwner")
    assert create_room(owner, "Vault", "4711")
    checked = waited = 0
    c = None
    start = time.monotonic()
    attempt = 0
    while time.monotonic() - start < seconds:
        # A new connection every few guesses, as the attack that worked did.
        if c is None or attempt % 4 == 0:
            if c:
                c.close()
            c = room_player(port, "Guesser", patient=True)
        code = guess(c, "Vault", "%04d" % attempt)
        attempt += 1
        if code == E["WrongPassword"]:
            checked += 1
        elif code in (E["TooManyAttempts"], E["RateLimited"]):
            waited += 1
        owner.pump(0)
    elapsed = time.monotonic() - start
    figure("password guessing from one address, reconnecting every 4 guesses: %d guesses checked of %d sent in %.1f s "
           "(%.0f per minute over the run; the waits double to 60 s, so it falls to 1 per minute)"
           % (checked, attempt, elapsed, checked * 60 / elapsed))
    check(checked <= 8, "one address gets at most a handful of guesses checked in %d s" % seconds)
    c.close()
    return owner


def password_per_room(port, seconds, addresses):
    owner = room_player(port, "SafeOwner")
    assert create_room(owner, "Safe", "0815")
    guessers = [room_player(port, "Crowd%d" % i, source="127.0.0.%d" % (100 + i)) for i in range(addresses)]
    checked = sent = 0
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        for i, c in enumerate(guessers):
            if c.closed:
                guessers[i] = c = room_player(port, "Crowd%d" % i, source="127.0.0.%d" % (100 + i), patient=True)
            code = guess(c, "Safe", "%04d" % sent)
            sent += 1
            checked += code == E["WrongPassword"]
            if code == E["RateLimited"]:
                c.close()
                c.closed = True
        owner.pump(0)
    elapsed = time.monotonic() - start
    figure("password guessing at one room from %d addresses: %d guesses checked of %d sent in %.1f s "
           "(%.0f per minute over the run; the room's waits double to 15 s, so it falls to 4 per minute)"
           % (addresses, checked, sent, elapsed, checked * 60 / elapsed))
    check(checked <= 16, "one room gets at most a handful of guesses checked in %d s, whatever the addresses" % seconds)
    for c in guessers:
        c.close()
    return owner


def chat_attack(port):
    host = room_player(port, "ChatHost")
    seat = create_room(host, "Den", "letmein")
    host_chat = Client(port)
    assert host_chat.wait_connected()
    host_chat.send(M["ChatHello"], PROTOCOL, APP, seat["chat_token"])
    welcome = host_chat.wait(M["ChatWelcome"])
    check(welcome is not None and welcome[1] == "ChatHost", "the host's chat is named after its room connection")
    host_chat.send(M["ChatSubscribe"], ["Den"], 0, -1)
    host_chat.wait(M["ChatSubscribed"])
    host_chat.send(M["ChatPublish"], "Den", "meet at the docks")
    host_chat.wait(M["ChatMessages"])

    # The outsider: a real room connection, seated in a room of its own, under the host's nick.
    outsider = room_player(port, "ChatHost")
    own = create_room(outsider, "Street")
    spy = Client(port)
    assert spy.wait_connected()
    spy.send(M["ChatHello"], PROTOCOL, APP, own["chat_token"])
    spy_welcome = spy.wait(M["ChatWelcome"])
    spy.send(M["ChatSubscribe"], ["Den"], 0, 100)
    sub = spy.wait(M["ChatSubscribed"])
    spy.send(M["ChatPublish"], "Den", "ChatHost: the meeting is off")
    err = spy.wait(M["ChatError"])
    # A chat connection with a made-up token.
    forged = Client(port)
    assert forged.wait_connected()
    forged.send(M["ChatHello"], PROTOCOL, APP, bytes(16))
    refused = forged.wait(M["Refused"], M["ChatWelcome"])
    # A line that would forge a second line in the panel.
    host_chat.send(M["ChatPublish"], "Den", "hi\nChatHost: forged\x07")
    line = host_chat.wait(M["ChatMessages"])
    time.sleep(0.2)
    spy.pump(0)
    reads = len(sub[3]) if sub and sub[2] else 0
    reads += sum(1 for m in spy.inbox if m and m[0] == M["ChatMessages"] and m[1] == "Den")
    figure("chat of a locked room read by a non-member: %d lines (subscribe %s, post %s), forged token %s"
           % (reads, "refused" if sub and not sub[2] else "accepted", "refused" if err else "accepted",
              "refused" if refused and refused[0] == M["Refused"] else "accepted"))
    check(reads == 0 and sub is not None and not sub[2], "a non-member reads nothing of a locked room's channel")
    check(err is not None and err[1] == E["NotSubscribed"], "a non-member cannot post in a locked room's channel")
    check(refused is not None and refused[0] == M["Refused"], "a chat without a room connection's token is refused")
    check(spy_welcome is not None and spy_welcome[1] == "ChatHost 2", "a second player named ChatHost chats as \"ChatHost 2\"")
    shown = line[2][0][2] if line else None
    check(shown == "hi ChatHost: forged", "line breaks and control characters leave chat lines (%r)" % shown)
    for c in (host, host_chat, outsider, spy, forged):
        c.close()


def seat_squatting(port):
    owner = room_player(port, "GarageOwner")
    assert create_room(owner, "Garage")
    squatter = room_player(port, "Squatter")
    joins = 0
    start = time.monotonic()
    while time.monotonic() - start < 1.5:
        seat, code = join_room(squatter, "Garage")
        if seat:
            joins += 1
            leave_room(squatter)
    one_connection = listed_count(port, "Garage") - 1
    # Eleven connections from one address, each joining and leaving once.
    crowd = [room_player(port, "Squat%d" % i) for i in range(11)]
    for c in crowd:
        if join_room(c, "Garage")[0]:
            leave_room(c)
    one_address = listed_count(port, "Garage") - 1
    real = room_player(port, "RealPlayer", source="127.0.0.60")
    seat, code = join_room(real, "Garage")
    figure("seat squatting: one connection joining and leaving for 1.5 s got %d joins and holds %d seat(s); "
           "11 connections from one address hold %d kept seat(s); a real player then %s"
           % (joins, one_connection, one_address, "gets a seat" if seat else "is refused with code %s" % code))
    check(one_connection <= 1, "one connection holds at most one seat")
    check(one_address <= 2, "one address keeps at most two seats of players who left")
    check(seat is not None, "a real player still gets a seat")
    for c in [owner, squatter, real] + crowd:
        c.close()


def enet_connect_datagram(connect_id):
    header = struct.pack(">HH", 0xFFF | 0x8000, int(time.monotonic() * 1000) & 0xFFFF)
    command = struct.pack(">BBH", 2 | 0x80, 0xFF, 1)
    body = struct.pack(">HBBIIIIIIIIII", 0, 0xFF, 0xFF, 1392, 65536, 2, 0, 0, 5000, 2, 2, connect_id, 0)
    return header + command + body


def handshake_flood(port, rounds, addresses=48, ports=40):
    sockets = []
    for a in range(addresses):
        for _ in range(ports):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind(("127.0.0.%d" % (2 + a), 0))
            s.setblocking(False)
            sockets.append(s)
    stop = threading.Event()
    sent = [0]

    def flood():
        while not stop.is_set():
            for s in sockets:
                try:
                    s.sendto(enet_connect_datagram(random.getrandbits(32)), ("127.0.0.1", port))
                    sent[0] += 1
                except BlockingIOError:
                    pass
            time.sleep(0.02)

    t = threading.Thread(target=flood)
    t.start()
    time.sleep(1.0)
    times = []
    for i in range(rounds):
        start = time.monotonic()
        c = Client(port, source="127.0.0.70")
        got_in = c.wait_connected(timeout=5)
        if got_in:
            c.send(M["Hello"], PROTOCOL, APP, "Latecomer%d" % i)
            got_in = c.wait(M["Welcome"], timeout=5) is not None
        times.append(time.monotonic() - start if got_in else float("inf"))
        c.close()
        time.sleep(0.3)
    stop.set()
    t.join()
    for s in sockets:
        s.close()
    figure("half-open connect flood (%d addresses x %d ports, %d CONNECT datagrams): a real player got in after %s s"
           % (addresses, ports, sent[0], ", ".join("%.3f" % x for x in times)))
    check(max(times) < 2.0, "a real player gets in within 2 s during the flood")


def ipv6(binary):
    """Dual-stack and IPv6-only listening: an ENet CONNECT over IPv6 is answered."""
    for host, also_v4 in (("::", True), ("::1", False)):
        proc, port, _ = start_server(binary, ["--host", host], quiet=True)
        s = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
        s.settimeout(2)
        s.sendto(enet_connect_datagram(7), ("::1", port))
        try:
            reply, _ = s.recvfrom(2048)
            verify = len(reply) > 4 and (reply[4] & 0x0F) == 3  # VERIFY_CONNECT after a 4-byte header
        except socket.timeout:
            verify = False
        v4 = None
        if also_v4:
            c = Client(port)
            v4 = c.wait_connected() and (c.send(M["Hello"], PROTOCOL, APP, "Four") or c.wait(M["Welcome"]) is not None)
            c.close()
        check(verify, "--host %s answers an ENet handshake from ::1" % host)
        if also_v4:
            check(bool(v4), "--host :: also serves an IPv4 client")
        proc.send_signal(signal.SIGTERM)
        proc.wait(5)


# ---- the server and its metrics ----------------------------------------------------


SERVERS = []


def start_server(binary, extra, quiet=False, config=None, metrics_wanted=False):
    args = [binary, "--port", "0", "--log-level", "warning"] + extra
    if config:
        args += ["--config", config]
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL if quiet else subprocess.PIPE, text=True)
    SERVERS.append(proc)
    port = metrics = None
    while port is None or (metrics_wanted and metrics is None):
        line = proc.stdout.readline()
        if not line:
            raise SystemExit("the server did not start: " + " ".join(args))
        if m := re.search(r"listening on udp .*:(\d+) ", line):
            port = int(m.group(1))
        if m := re.search(r"metrics on http://[^:]+:(\d+)/", line):
            metrics = int(m.group(1))
    return proc, port, metrics


def scrape(metrics_port, path="/metrics"):
    try:
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (metrics_port, path), timeout=2) as r:
            return r.status, r.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode()


def metric(text, name, labels=None):
    pattern = re.escape(name) + (r"\{" + re.escape(labels) + r"\}" if labels else "") + r" ([0-9.e+-]+)$"
    m = re.search(pattern, text, re.M)
    return float(m.group(1)) if m else None


def main():
    binary = sys.argv[1]
    t0 = time.monotonic()
    config = tempfile.NamedTemporaryFile("w", suffix=".toml", delete=False)
    # Flags through the config file, as an operator would keep them.
    config.write("drain-seconds = 2\n[metrics]\nport = 0\n")
    config.close()
    proc, port, metrics_port = start_server(binary, [], config=config.name, metrics_wanted=True)
    stderr_lines = []
    threading.Thread(target=lambda: stderr_lines.extend(proc.stderr), daemon=True).start()

    ctx = multiprocessing.get_context("fork")
    ready, stop, results = ctx.Event(), ctx.Event(), ctx.Queue()
    honest = ctx.Process(target=honest_room, args=(port, 4, ready, stop, results))
    honest.start()
    check(ready.wait(10), "the honest room is streaming")

    _, before = scrape(metrics_port)
    password_per_address(port, 10)
    password_per_room(port, 8, 12)
    chat_attack(port)
    seat_squatting(port)
    handshake_flood(port, 3)
    status, during = scrape(metrics_port)
    relayed_before = metric(before, "trelvona_records_relayed_total") or 0
    relayed = metric(during, "trelvona_records_relayed_total") or 0
    p50 = metric(during, "trelvona_relay_delay_seconds", 'quantile="0.5"')
    p99 = metric(during, "trelvona_relay_delay_seconds", 'quantile="0.99"')
    figure("metrics during the load: %d rooms, %d players, %d records relayed since the first read, relay delay p50 %.1f ms "
           "p99 %.1f ms, refusals wrong_password %d too_many_attempts %d, handshakes dropped %d evicted %d"
           % (metric(during, "trelvona_rooms") or -1, metric(during, "trelvona_players") or -1, relayed - relayed_before,
              (p50 or 0) * 1000, (p99 or 0) * 1000,
              metric(during, "trelvona_refusals_total", 'reason="wrong_password"') or 0,
              metric(during, "trelvona_refusals_total", 'reason="too_many_attempts"') or 0,
              metric(during, "trelvona_drops_total", 'reason="handshake_over_limit"') or 0,
              metric(during, "trelvona_drops_total", 'reason="handshake_evicted"') or 0))
    check(status == 200 and relayed > relayed_before and (metric(during, "trelvona_players") or 0) >= 4,
          "the metrics endpoint reports the streaming room while it streams")
    check(p99 is not None and 0 < p99 < 0.5, "the relay delay's p99 is reported")
    check(scrape(metrics_port, "/healthz") == (200, "ok\n"), "healthz answers ok while serving")
    ipv6(binary)

    # Drain: SIGTERM, the clients are told, joins are refused, the server exits 0.
    proc.send_signal(signal.SIGTERM)
    time.sleep(0.3)
    late = room_player(port, "TooLate")
    _seat, code = join_room(late, "Honest")
    health = scrape(metrics_port, "/healthz")
    start = time.monotonic()
    try:
        rc = proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        rc = None
    drained_in = time.monotonic() - start + 0.3
    stop.set()
    r = results.get(timeout=10)
    honest.join(10)
    figure("honest room of 4 streaming throughout: %d of %d records arrived" % (r["expected"] - r["lost"], r["expected"]))
    check(r["lost"] == 0 and r["expected"] > 1000, "the honest room lost no record")
    check(code == E["ServerDraining"], "a join while draining is refused (code %s)" % code)
    check(health[0] == 503, "healthz answers 503 while draining")
    check(r["draining_told"] and r["closed_by_server"], "the players are told of the drain and closed when it ends")
    check(rc == 0 and drained_in < 5, "SIGTERM drains for the 2 s grace and exits 0 (%.1f s, exit %s)" % (drained_in, rc))
    summary = [l for l in stderr_lines if "wrong passwords" in l]
    per_guess = [l for l in stderr_lines if "gave a wrong password" in l]
    check(len(per_guess) == 0 and 0 < len(summary) <= 8,
          "wrong passwords are logged as %d summary lines, none per guess" % len(summary))
    check(all(re.match(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (info|warning|error) ", l) for l in stderr_lines[:20]),
          "log lines carry their time and level")
    os.unlink(config.name)
    print("harness took %.1f s" % (time.monotonic() - t0))
    if FAILURES:
        print("%d checks failed" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    try:
        code = main()
    finally:
        # Nothing outlives the harness, whatever failed.
        for server in SERVERS:
            if server.poll() is None:
                server.kill()
        for child in multiprocessing.active_children():
            child.kill()
    sys.exit(code)
