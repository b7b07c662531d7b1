#!/usr/bin/env python3
"""The Syncthing check's client of the daemons' REST API (the standard
library only: curl and jq are not among the packages the scripts install).

  syncthing-rest.py call URL KEY METHOD PATH [--data JSON] [--test EXPR] [--print EXPR] [--quiet]
      One request.  EXPR is a Python expression over the answer's JSON, `j`:
      --test exits 0 when it is true and 1 when not, --print prints its value
      (a text as it is, anything else as JSON).  Without either, prints the answer.
  syncthing-rest.py events KEY SECONDS URL SINCE [URL SINCE ...]
      Waits for the next event of any of the daemons, at most SECONDS, and
      prints each daemon's last event id (SINCE where it had none), one line.

Exit codes: 0 done (or true), 1 false, 2 the daemon did not answer or
answered with an error (the reason on stderr unless --quiet)."""

import json
import sys
import threading
import time
import urllib.error
import urllib.request


def request(url, key, method, path, data=None, timeout=30):
    body = None if data is None else data.encode()
    req = urllib.request.Request(url + path, data=body, method=method, headers={"X-API-Key": key})
    if body is not None:
        req.add_header("Content-Type", "application/json")
    with urllib.request.urlopen(req, timeout=timeout) as answer:
        text = answer.read().decode()
    return json.loads(text) if text.strip() else None


def call(args):
    url, key, method, path = args[:4]
    options = args[4:]
    data = test = show = None
    quiet = False
    while options:
        name = options.pop(0)
        if name == "--quiet":
            quiet = True
        elif name in ("--data", "--test", "--print") and options:
            value = options.pop(0)
            if name == "--data":
                data = value
            elif name == "--test":
                test = value
            else:
                show = value
        else:
            sys.exit(f"syncthing-rest.py: unknown option {name}")
    try:
        j = request(url, key, method, path, data)
    except (urllib.error.URLError, OSError, ValueError) as e:
        if not quiet:
            detail = e.read().decode(errors="replace").strip() if isinstance(e, urllib.error.HTTPError) else ""
            print(f"{method} {path}: {e} {detail}".rstrip(), file=sys.stderr)
        return 2
    try:
        if test is not None:
            return 0 if eval(test, {}, {"j": j}) else 1
        value = j if show is None else eval(show, {}, {"j": j})
    except (KeyError, IndexError, TypeError) as e:
        # An answer without the field asked about is not yet the answer
        # waited for.
        if not quiet:
            print(f"{method} {path}: {e!r} in {json.dumps(j)[:400]}", file=sys.stderr)
        return 1
    if value is not None:
        print(value if isinstance(value, str) else json.dumps(value))
    return 0


def events(args):
    key, seconds = args[0], float(args[1])
    pairs = [(args[i], int(args[i + 1])) for i in range(2, len(args), 2)]
    last = [since for _, since in pairs]
    arrived = threading.Event()

    def listen(index, url, since):
        try:
            j = request(url, key, "GET", f"/rest/events?since={since}&timeout={max(1, int(seconds))}",
                        timeout=seconds + 30)
            if j:
                last[index] = max(e["id"] for e in j)
                arrived.set()
        except (urllib.error.URLError, OSError, ValueError):
            # A daemon not listening yet: the caller asks again soon, not at once.
            time.sleep(min(seconds, 0.2))
            arrived.set()

    for index, (url, since) in enumerate(pairs):
        threading.Thread(target=listen, args=(index, url, since), daemon=True).start()
    arrived.wait(seconds + 1)
    print(" ".join(str(i) for i in last))
    return 0


def main():
    if len(sys.argv) >= 6 and sys.argv[1] == "call":
        return call(sys.argv[2:])
    if len(sys.argv) >= 6 and sys.argv[1] == "events" and len(sys.argv) % 2 == 0:
        return events(sys.argv[2:])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
