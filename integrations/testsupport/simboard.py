"""A tessalink-simboard process for the integrations' tests: the boards it
serves outlive each tessalink-cli a board-farm engine starts. The programs
come from TESSALINK_BIN_DIR (as CTest sets it), else from build/bin."""

import os
import pathlib
import select
import subprocess
import tempfile
import time

REPO = pathlib.Path(__file__).resolve().parents[2]
BIN = pathlib.Path(os.environ.get("TESSALINK_BIN_DIR") or REPO / "build" / "bin")
IMAGES = REPO / "examples" / "images"


class Simboard:
    """A tessalink-simboard process serving `boards` until stop()."""

    def __init__(self, boards="210"):
        self.dir = tempfile.TemporaryDirectory(prefix="tessalink-simboard-")
        self.process = subprocess.Popen([str(BIN / "tessalink-simboard"), "--dir", self.dir.name, boards],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        said = b""
        deadline = time.monotonic() + 20
        while b"Serving:" not in said and time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 0.2)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    break
                said += chunk
        if b"Serving:" not in said:
            self.stop()
            raise RuntimeError(f"tessalink-simboard did not start: {said.decode(errors='replace')}")

    @property
    def setting(self):
        return "connect:" + os.path.join(self.dir.name, "board.sock")

    def uart(self, port="usb:1-1"):
        return os.path.join(self.dir.name, "uart-" + port.replace(":", "_"))

    def stored(self, tag):
        with open(os.path.join(self.dir.name, "store", tag), "rb") as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.dir.cleanup()
        return self.process.returncode
