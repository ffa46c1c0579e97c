#!/usr/bin/env python3
"""Runs programs inside the guest system that make-guest.sh makes, for a machine whose kernel
can't run 32-bit programs: the 32-bit Windows tests run there under wine.

  guest.py run CACHE SHARE COMMAND...   runs COMMAND in the guest, in the current directory,
                                        as if here: its streams, its exit status
  guest.py stop CACHE                   powers the guest off
  guest.py serve SHARE                  the agent, inside the guest (started by guest-init)

CACHE holds the guest between runs; it is made again when make-guest.sh or the files it puts
into the guest change. SHARE, a directory holding every path the programs use, is seen by
the guest at the same path. The first `run` makes and starts the guest; it powers itself off
after some minutes without a program to run.
"""

import base64
import fcntl
import hashlib
import json
import os
import socket
import socketserver
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
AGENT_PORT = 7000
IDLE_SECONDS = 300
BOOT_SECONDS = 1800  # under software emulation, and with wine's prefix made at the first run


def send(port, request, timeout=None):
    with socket.create_connection(("127.0.0.1", port), timeout=30) as connection:
        connection.settimeout(timeout)
        connection.sendall(json.dumps(request).encode() + b"\n")
        reply = connection.makefile("rb").readline()
    if not reply:
        raise ConnectionError("the guest closed the connection")
    return json.loads(reply)


def recipe_digest():
    digest = hashlib.sha256()
    for name in ("make-guest.sh", "guest-init", "guest.py"):
        with open(os.path.join(HERE, name), "rb") as source:
            digest.update(source.read())
    return digest.hexdigest()


def running_port(cache):
    """The agent's port, when the guest is up and answers."""
    try:
        with open(os.path.join(cache, "port")) as file:
            port = int(file.read())
        send(port, {"ping": True}, timeout=30)
        return port
    except (OSError, ValueError):
        return None


def end_stale(cache):
    """Ends a guest that no longer answers: one powering itself off, or hung."""
    try:
        with open(os.path.join(cache, "pid")) as file:
            pid = int(file.read())
        for _ in range(30):
            os.kill(pid, 0)
            time.sleep(1)
        os.kill(pid, 9)
    except (OSError, ValueError):
        pass


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start(cache, share):
    """Makes the guest if its recipe changed, boots it, and waits for its agent."""
    image = os.path.join(cache, "image")
    stamp = os.path.join(image, "recipe")
    digest = recipe_digest()
    try:
        with open(stamp) as file:
            current = file.read() == digest
    except OSError:
        current = False
    if not current:
        began = time.monotonic()
        print("guest: making the guest system in", image, file=sys.stderr)
        subprocess.run(["sh", os.path.join(HERE, "make-guest.sh"), image], check=True,
                       stdout=sys.stderr)
        with open(stamp, "w") as file:
            file.write(digest)
        print(f"guest: made in {time.monotonic() - began:.0f} s", file=sys.stderr)
    end_stale(cache)
    port = free_port()
    # -smap off: with it, the guest's kernel kills every wine process.
    command = [
        "qemu-system-x86_64", "-accel", "tcg", "-cpu", "max,-smap", "-smp", "2", "-m", "3072",
        "-nographic", "-no-reboot", "-kernel", os.path.join(image, "kernel"),
        "-initrd", os.path.join(image, "initrd"),
        "-append", f"root=/dev/vda rw console=ttyS0 quiet panic=1 init=/sbin/guest-init "
        f"GUEST_SHARE={share}",
        "-drive", f"file={os.path.join(image, 'disk')},if=virtio,format=raw",
        "-virtfs", f"local,path={share},mount_tag=share,security_model=none,multidevs=remap",
        "-netdev", f"user,id=net,restrict=on,hostfwd=tcp:127.0.0.1:{port}-:{AGENT_PORT}",
        "-device", "virtio-net-pci,netdev=net",
    ]
    with open(os.path.join(cache, "console.log"), "wb") as console:
        guest = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=console,
                                 stderr=console, start_new_session=True)
    with open(os.path.join(cache, "pid"), "w") as file:
        file.write(str(guest.pid))
    began = time.monotonic()
    while time.monotonic() - began < BOOT_SECONDS and guest.poll() is None:
        time.sleep(2)
        try:
            send(port, {"ping": True}, timeout=30)
        except OSError:
            continue
        with open(os.path.join(cache, "port"), "w") as file:
            file.write(str(port))
        print(f"guest: up in {time.monotonic() - began:.0f} s", file=sys.stderr)
        return port
    sys.exit(f"guest: no answer from the guest; see {cache}/console.log")


def run(cache, share, command):
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(cache, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        port = running_port(cache) or start(cache, share)
    # Standard input, when it is a file, is opened by its path in the guest, at the offset it
    # has here, and left where the program left it: as if the program had read it here.
    request = {"argv": command, "cwd": os.getcwd(), "stdin": None, "offset": 0}
    try:
        if os.path.isfile("/dev/stdin"):
            request["stdin"] = os.path.realpath("/proc/self/fd/0")
            request["offset"] = os.lseek(0, 0, os.SEEK_CUR)
    except OSError:
        pass
    reply = send(port, request)
    if request["stdin"]:
        os.lseek(0, reply["offset"], os.SEEK_SET)
    for stream, name in ((sys.stdout, "stdout"), (sys.stderr, "stderr")):
        stream.buffer.write(base64.b64decode(reply[name]))
        stream.flush()
    status = reply["status"]
    sys.exit(status if status >= 0 else 128 - status)


def stop(cache):
    port = running_port(cache)
    if port:
        send(port, {"stop": True})


class Agent(socketserver.StreamRequestHandler):
    def handle(self):
        request = json.loads(self.rfile.readline())
        if request.get("stop"):
            self.server.stopping = True
        self.server.busy += 1
        try:
            reply = {} if "argv" not in request else self.run(request)
        finally:
            self.server.busy -= 1
            self.server.last = time.monotonic()
        self.wfile.write(json.dumps(reply).encode() + b"\n")

    @staticmethod
    def run(request):
        # The host has changed files since the guest last read them: forget what it read.
        with open("/proc/sys/vm/drop_caches", "w") as caches:
            caches.write("3")
        stdin = subprocess.DEVNULL
        if request["stdin"]:
            stdin = os.open(request["stdin"], os.O_RDONLY)
            os.lseek(stdin, request["offset"], os.SEEK_SET)
        environment = dict(os.environ, HOME="/root", WINEPREFIX="/root/wine", WINEDEBUG="-all",
                           PATH="/usr/sbin:/usr/bin:/sbin:/bin")
        try:
            done = subprocess.run(request["argv"], cwd=request["cwd"], stdin=stdin,
                                  capture_output=True, env=environment, check=False)
            status, out, err = done.returncode, done.stdout, done.stderr
        except OSError as error:
            status, out, err = 127, b"", f"guest: {error}\n".encode()
        offset = 0
        if request["stdin"]:
            offset = os.lseek(stdin, 0, os.SEEK_CUR)
            os.close(stdin)
        os.sync()
        return {"status": status, "offset": offset, "stdout": base64.b64encode(out).decode(),
                "stderr": base64.b64encode(err).decode()}


def serve():
    socketserver.ThreadingTCPServer.allow_reuse_address = True
    with socketserver.ThreadingTCPServer(("0.0.0.0", AGENT_PORT), Agent) as server:
        server.daemon_threads = True
        server.last = time.monotonic()
        server.stopping = False
        server.busy = 0  # programs running
        server.timeout = 5
        while server.busy or not server.stopping and time.monotonic() - server.last < IDLE_SECONDS:
            server.handle_request()


def main(arguments):
    if len(arguments) >= 4 and arguments[0] == "run":
        run(arguments[1], arguments[2], arguments[3:])
    elif len(arguments) == 2 and arguments[0] == "stop":
        stop(arguments[1])
    elif len(arguments) == 2 and arguments[0] == "serve":
        serve()
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
