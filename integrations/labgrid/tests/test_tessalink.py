"""The labgrid driver and strategy against a served simulated board: a
flash, a boot and a login on the UART through labgrid's own serial and
shell drivers; a board lost mid-flash; each exit-code class as its error."""

import hashlib
import pathlib
from types import SimpleNamespace

import pytest
from labgrid import Target

from simboard import IMAGES


def test_flashes_boots_and_logs_in(strategy, target, simboard):
    strategy.transition("shell")
    shell = target.get_driver("ShellDriver")
    kernel = (IMAGES / "linux" / "zImage").read_bytes()
    assert simboard.stored("kern") == kernel
    assert shell.run_check("sha256sum /boot/zImage") == [hashlib.sha256(kernel).hexdigest() + "  /boot/zImage"]
    assert shell.run_check("cat /proc/cmdline") == ["root=/dev/mtdblock4 console=ttySAC0,115200 init=/linuxrc"]
    _, _, status = shell.run("nonesuch")
    assert status == 127
    strategy.transition("off")


def test_a_board_lost_mid_flash(target, tessalink, other_simboard):
    # Gone as the kernel is announced, after the bootloader went through.
    other_simboard("210,lose=kern")
    driver = target.get_driver("TessalinkDriver")
    target.activate(driver)
    with pytest.raises(tessalink.BoardLostError) as lost:
        driver.flash()
    assert lost.value.code == 1
    assert lost.value.outcome == "board-lost"
    # The bootloader went through; the kernel's step is the one cut.
    steps = [e["key"] for e in lost.value.events if e["event"] == "step"]
    assert "Linux-BootLoader" in steps
    assert steps[-1] == "Linux-Kernel"


@pytest.mark.parametrize("boards, call, error, code", [
    ("none", lambda d: d.boot(), "NoBoardError", 3),
    ("210,denied", lambda d: d.boot(), "AccessDeniedError", 4),
    ("210", lambda d: d.flash(images="/nonexistent/images"), "FileProblemError", 5),
    ("210", lambda d: d.flash(system="beos"), "UsageError", 2),
    ("210", lambda d: d.run("/nonexistent/led.bin"), "FileProblemError", 5),
])
def test_each_exit_code_class_is_its_error(target, tessalink, other_simboard, monkeypatch, boards, call, error, code):
    if boards == "none":
        monkeypatch.setenv("TESSALINK_SIMULATED_BOARD", "connect:/nonexistent/board.sock")
    else:
        other_simboard(boards)
    driver = target.get_driver("TessalinkDriver")
    target.activate(driver)
    monkeypatch.setattr(driver, "wait", 1)
    with pytest.raises(getattr(tessalink, error)) as raised:
        call(driver)
    assert raised.value.code == code
    assert raised.value.reason


@pytest.mark.parametrize("narrowed", [{"only": []}, {"only": ""}, {"skip": ()}])
def test_an_empty_selection_flashes_nothing(target, tessalink, other_simboard, narrowed):
    # An empty list is still a selection: taken as none, it was a full run,
    # low format and all.
    served = other_simboard("210")
    driver = target.get_driver("TessalinkDriver")
    target.activate(driver)
    with pytest.raises(tessalink.UsageError, match="names no entry"):
        driver.flash(**narrowed)
    assert not (pathlib.Path(served.dir.name) / "store" / "commands.log").exists() \
        or b"CRVS" not in served.stored("commands.log")


def test_a_board_found_by_udev_is_named_by_its_port(tessalink):
    # labgrid keeps the matched udev device in the resource's own "device".
    target = Target("udev-board")
    board = tessalink.TessalinkUSBBoard(target, name=None, match={"ID_SERIAL_SHORT": "X"})
    assert board.cli_device is None
    # While it is not there, no run falls back to whichever board is attached.
    with pytest.raises(tessalink.NoBoardError):
        tessalink.TessalinkDriver(target, name=None)._cli("info")
    board.device = SimpleNamespace(subsystem="usb", device_type="usb_device", sys_name="1-2.4")
    assert board.cli_device == "usb:1-2.4"
    assert tessalink.TessalinkBoard(Target("by-serial"), name=None, serial="B-1").cli_device == "serial:B-1"


def test_errors_and_events_are_read_strictly(tessalink):
    for code, outcome, error in [(1, "board-failed", "BoardFailedError"), (1, "board-lost", "BoardLostError"),
                                 (1, "refused", "BoardFailedError"), (2, "usage", "UsageError"),
                                 (3, "several-boards", "NoBoardError"), (4, "in-use", "AccessDeniedError"),
                                 (5, "file-problem", "FileProblemError"), (130, "interrupted", "RunInterruptedError"),
                                 (6, "resources", "TessalinkError")]:
        raised = tessalink.error_for(code, outcome, "why")
        assert type(raised).__name__ == error, (code, outcome)
        assert isinstance(raised, tessalink.TessalinkError)
    with pytest.raises(tessalink.TessalinkError, match="not a JSON line"):
        tessalink.read_events(['{"event":"start","schema":1}', "Flashing ..."])
    with pytest.raises(tessalink.TessalinkError, match="JSON schema 2"):
        tessalink.read_events(['{"event":"start","schema":2}'])
