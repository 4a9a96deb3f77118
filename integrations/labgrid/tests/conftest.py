"""The served simulated board the labgrid tests run against.

tessalink-simboard is started before labgrid reads the environment file,
which takes the UART's path and the images from LG_TESSALINK_UART and
LG_TESSALINK_IMAGES; tessalink-cli reaches the board through
TESSALINK_SIMULATED_BOARD=connect:SOCKET. The programs are taken from
TESSALINK_BIN_DIR (as CTest sets it), else from build/bin.
"""

import os
import pathlib
import shutil
import sys
import tempfile

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "testsupport"))
from simboard import BIN, IMAGES, Simboard  # noqa: E402  pylint: disable=wrong-import-position


def pytest_configure(config):
    served = Simboard("210,reset=200")
    config.tessalink_simboard = served
    state = tempfile.mkdtemp(prefix="tessalink-state-")
    config.tessalink_state = state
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
    shutil.rmtree(getattr(config, "tessalink_state", ""), ignore_errors=True)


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
