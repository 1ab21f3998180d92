#!/usr/bin/env python3
"""trelvona-server's command line and config file as an operator meets them.

usage: server_command_line.py PATH/TO/trelvona-server
"""
import os
import re
import signal
import subprocess
import sys
import tempfile

FAILURES = []


def check(ok, text):
    print(("ok:     " if ok else "FAILED: ") + text, flush=True)
    if not ok:
        FAILURES.append(text)


def run(binary, *args, config=None):
    """Starts the server; returns (exit code, its first stdout line, stderr) after SIGTERM,
    or the exit code of a server that did not start."""
    argv = [binary, "--port", "0", "--drain-seconds", "0"] + list(args)
    path = None
    if config is not None:
        f = tempfile.NamedTemporaryFile("w", suffix=".toml", delete=False)
        f.write(config)
        f.close()
        path = f.name
        argv += ["--config", path]
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    first = p.stdout.readline()
    if "listening" in first:
        p.send_signal(signal.SIGTERM)
    # communicate() would miss what readline() already buffered.
    out, err = p.stdout.read(), p.stderr.read()
    p.wait(10)
    if path:
        os.unlink(path)
    return p.returncode, first + out, err


def main():
    binary = sys.argv[1]
    help_text = subprocess.run([binary, "--help"], capture_output=True, text=True)
    check(help_text.returncode == 0, "--help exits 0")
    # Every flag with a default is also a config key: a file that sets each to the
    # default it shows starts the server.
    keys = re.findall(r"^\s+--([a-z-]+) [A-Z]+[^=\n]*=(\S+)", help_text.stdout, re.M)
    lines = []
    for key, default in keys:
        if key == "port":
            continue
        quoted = not re.fullmatch(r"-?\d+(\.\d+)?", default)
        lines.append("%s = %s" % (key, '"%s"' % default if quoted else default))
    code, out, err = run(binary, config="\n".join(lines) + "\n")
    check(len(keys) >= 25 and code == 0 and "listening" in out,
          "all %d flags with a default work as config keys (exit %s) %s" % (len(keys), code, err.strip()[-200:]))

    version = subprocess.run([binary, "--version"], capture_output=True, text=True)
    check(version.returncode == 0 and re.match(r"trelvona-server \S+ \(protocol \d+\)", version.stdout), "--version")

    code, out, err = run(binary, "--tick-rate", "20", config="tick_rate = 15\n[metrics]\nport = 0\n")
    check("20 ticks/s" in out, "a flag wins over the file, and snake_case keys are read")
    check(re.search(r"metrics on http://127\.0\.0\.1:\d+/metrics", out) is not None, "a [metrics] table sets metrics-port")

    for config, says in (("bogus = 1\n", 'unknown key "bogus"'), ("port = [\n", "not valid TOML"),
                         ("tick-rate = 99\n", "not in range")):
        code, out, err = run(binary, config=config)
        check(code == 2 and says in err, "a config of %r is refused, saying %r (%s)" % (config, says, err.strip()))
    code, out, err = run(binary, "--host", "no.such.host.invalid")
    check(code == 1 and "unknown host address" in err, "an unknown listening address is named")

    with tempfile.TemporaryDirectory() as d:
        log = os.path.join(d, "server.log")
        code, out, err = run(binary, "--log-file", log, "--log-level", "warning")
        text = open(log).read() if os.path.exists(log) else ""
        check(code == 0 and re.search(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z warning server: shutting down", text, re.M),
              "--log-file gets timed lines with their level")
    code, out, err = run(binary, "--host", "::1")
    check(code == 0 and "[::1]:" in out, "--host ::1 listens")
    if FAILURES:
        print("%d checks failed" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
