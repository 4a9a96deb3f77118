"""The served simulated board the labgrid tests run against.

tessalink-simboard is started before labgrid reads the environment file,
which takes the UART's path and the images from LG_TESSALINK_UART and
LG_TESSALINK_IMAGES; tessalink-cli reaches the board through
TESSALINK_SIMULATED_BOARD=connect:SOCKET. The programs are taken from
TESSALINK_BIN_DIR (as CTest sets it), else from build/bin.
"""

import os
import pathlib
import select
import subprocess
import tempfile
import time

import pytest

REPO = pathlib.Path(__file__).resolve().parents[3]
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


def pytest_configure(config):
    served = Simboard("210,reset=200")
    config.tessalink_simboard = served
    state = tempfile.mkdtemp(prefix="tessalink-state-")
    os.environ.update({
        "TESSALINK_SIMULATED_BOARD": served.setting,
        "LG_TESSALINK_UART": served.uart(),
        "LG_TESSALINK_IMAGES": str(IMAGES),
        "PATH": f"{BIN}{os.pathsep}{os.environ.get('PATH', '')}",
        # The command line's session log stays out of the user's home.
        "XDG_STATE_HOME": state,
    })
    os.environ.pop("TESSALINK_SIMULATED_BOARD_STORE", None)


def pytest_unconfigure(config):
    served = getattr(config, "tessalink_simboard", None)
    if served:
        served.stop()


@pytest.fixture(scope="session")
def simboard(request):
    return request.config.tessalink_simboard


@pytest.fixture
def other_simboard(monkeypatch):
    """Serves other boards for one test, and points tessalink-cli at them."""
    started = []

    def start(boards):
        served = Simboard(boards)
        started.append(served)
        monkeypatch.setenv("TESSALINK_SIMULATED_BOARD", served.setting)
        return served

    yield start
    for served in started:
        served.stop()


@pytest.fixture
def tessalink(env):
    """The driver module as labgrid loaded it from the environment's imports."""
    import sys
    return sys.modules["tessalink_labgrid"]
