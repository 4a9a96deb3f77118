"""labgrid resources, driver and strategy for boards in USB download mode.

Load it from an environment file with ``imports: [path/to/tessalink_labgrid.py]``.
Everything goes through ``tessalink-cli --json``: the driver runs the
program, reads its JSON Lines (schema 1) and raises an error per exit-code
class. It never links or imports the program's libraries, so any labgrid
that runs programs can use it, and a newer tessalink-cli keeps working as
long as it speaks schema 1.

Resources
  TessalinkBoard     a board named by its port (``usb:1-2``, as
                     ``tessalink-cli list`` shows it) or its USB serial number,
                     or, with neither, the one board attached.
  TessalinkUSBBoard  a board found by a udev match on its download interface
                     (labgrid's USBResource ``match``), so it is available
                     only while it is plugged in and in download mode.
Driver
  TessalinkDriver    flash(images, system, only=...), boot(), run(file, address)
Strategy
  TessalinkStrategy  off -> flashed -> shell: flashes, boots, and logs in on
                     the board's UART with labgrid's SerialDriver and
                     ShellDriver.
"""

import json
import logging
import os
import subprocess

import attr

from labgrid.driver.common import Driver
from labgrid.factory import target_factory
from labgrid.resource.common import Resource
from labgrid.resource.udev import USBResource
from labgrid.step import step
from labgrid.strategy.common import Strategy, StrategyError

SCHEMA = 1


class TessalinkError(Exception):
    """tessalink-cli ended without success.

    ``code`` is its exit code, ``outcome`` the word of its last JSON event
    (``board-lost``, ``no-board``, ...), ``reason`` the message a person
    reads and ``events`` every JSON event of the run.
    """

    def __init__(self, code, outcome, reason, events=()):
        super().__init__(f"tessalink-cli: {reason or outcome} (exit code {code}, {outcome})")
        self.code = code
        self.outcome = outcome
        self.reason = reason
        self.events = list(events)


class BoardFailedError(TessalinkError):
    """The board failed the run, or its CPU cannot take it (exit code 1)."""


class BoardLostError(BoardFailedError):
    """The board went away during the run (exit code 1, board-lost)."""


class UsageError(TessalinkError):
    """The command line was wrong (exit code 2): a fault in the caller."""


class NoBoardError(TessalinkError):
    """No board in download mode, none on the port, several, or one that
    does not answer (exit code 3)."""


class AccessDeniedError(TessalinkError):
    """The board may not be opened: no udev rules, or another program holds
    it (exit code 4)."""


class FileProblemError(TessalinkError):
    """An image or the configuration file is wrong; nothing was sent (exit code 5)."""


class RunInterruptedError(TessalinkError):
    """The run was interrupted (exit code 130); the board may hold a partial image."""


_BY_CODE = {
    1: BoardFailedError,
    2: UsageError,
    3: NoBoardError,
    4: AccessDeniedError,
    5: FileProblemError,
    130: RunInterruptedError,
}


def error_for(code, outcome, reason, events=()):
    """The error for a run that ended with ``code`` and ``outcome``."""
    if code == 1 and outcome == "board-lost":
        return BoardLostError(code, outcome, reason, events)
    return _BY_CODE.get(code, TessalinkError)(code, outcome, reason, events)


def read_events(lines):
    """JSON Lines as tessalink-cli writes them; a line that is no JSON
    object of schema 1 raises TessalinkError, as nothing else may be on its
    standard output."""
    events = []
    for line in lines:
        try:
            event = json.loads(line)
        except ValueError:
            raise TessalinkError(-1, "not-understood", f"not a JSON line: {line!r}", events) from None
        if not isinstance(event, dict) or "event" not in event:
            raise TessalinkError(-1, "not-understood", f"not an event: {line!r}", events)
        if event["event"] == "start" and event.get("schema") != SCHEMA:
            raise TessalinkError(-1, "not-understood",
                                 f"JSON schema {event.get('schema')}, not {SCHEMA}", events)
        events.append(event)
    return events


@target_factory.reg_resource
@attr.s(eq=False)
class TessalinkBoard(Resource):
    """A board in USB download mode, by port or serial number."""
    port = attr.ib(default=None, validator=attr.validators.optional(attr.validators.instance_of(str)))
    serial = attr.ib(default=None, validator=attr.validators.optional(attr.validators.instance_of(str)))

    def __attrs_post_init__(self):
        super().__attrs_post_init__()
        if self.port and self.serial:
            raise ValueError("TessalinkBoard takes a port or a serial number, not both")

    @property
    def cli_device(self):
        """What tessalink-cli's --device takes, or None for the one board."""
        if self.serial:
            return f"serial:{self.serial}"
        return self.port


@target_factory.reg_resource
@attr.s(eq=False)
class TessalinkUSBBoard(USBResource):
    """A board found by udev on its download interface."""

    # Not "device": USBResource keeps the matched udev device under that name.
    @property
    def cli_device(self):
        """What tessalink-cli's --device takes: the port, or None while the
        board is not there."""
        path = self.path  # the USB device's sysfs name, "1-2.4"
        return f"usb:{path}" if path else None


@target_factory.reg_driver
@attr.s(eq=False)
class TessalinkDriver(Driver):
    """Flashes, boots and runs user bins through ``tessalink-cli --json``.

    Args:
        images (str): the images directory or archive, or a key of the
            environment's ``images:``; flash() takes it when given none
        system (str): android, wince, linux or ubuntu
        wait (int): seconds to wait for the board to appear
        timeout (int): seconds a command may take before it is stopped
    """
    bindings = {"board": {"TessalinkBoard", "TessalinkUSBBoard"}}

    images = attr.ib(default=None, validator=attr.validators.optional(attr.validators.instance_of(str)))
    system = attr.ib(default="linux", validator=attr.validators.instance_of(str))
    wait = attr.ib(default=30, validator=attr.validators.instance_of(int))
    timeout = attr.ib(default=3600, validator=attr.validators.instance_of(int))

    def __attrs_post_init__(self):
        super().__attrs_post_init__()
        self.logger = logging.getLogger(f"TessalinkDriver:{self.target.name}")
        tool = self.target.env.config.get_tool("tessalink-cli") if self.target.env else None
        self.tool = tool or "tessalink-cli"

    def _path(self, value):
        """An images key of the environment, or a path (relative to it)."""
        if self.target.env:
            images = self.target.env.config.data.get("images") or {}
            if value in images:
                return self.target.env.config.get_image_path(value)
            return self.target.env.config.resolve_path(value)
        return os.path.abspath(value)

    def _cli(self, command, *args):
        """Runs one command; its events on success, else the error raised."""
        argv = [self.tool, command, "--json", "--wait", str(self.wait)]
        device = self.board.cli_device
        # Without its port, a udev-matched board would become whichever one
        # board is attached.
        if device is None and isinstance(self.board, TessalinkUSBBoard):
            raise NoBoardError(3, "no-board", "the board matched by udev is not there")
        if device:
            argv += ["--device", device]
        argv += [str(a) for a in args]
        self.logger.debug("running %s", argv)
        try:
            done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  stdin=subprocess.DEVNULL, timeout=self.timeout, check=False)
        except subprocess.TimeoutExpired as e:
            raise TessalinkError(-1, "timeout", f"{command} took more than {self.timeout} s") from e
        events = read_events(done.stdout.decode("utf-8", "replace").splitlines())
        for event in events:
            self._report(event)
        finished = [e for e in events if e["event"] == "finished" and e.get("scope") == "run"]
        if not finished or finished[-1].get("code") != done.returncode:
            raise TessalinkError(done.returncode, "not-understood",
                                 "the run's last event is not its end: "
                                 + done.stderr.decode("utf-8", "replace").strip(), events)
        end = finished[-1]
        if done.returncode != 0:
            raise error_for(done.returncode, end.get("outcome", ""), end.get("reason", ""), events)
        return events

    def _report(self, event):
        kind = event["event"]
        if kind == "step":
            self.logger.info("step %s/%s: %s", event.get("number"), event.get("total"), event.get("label"))
        elif kind == "log":
            level = logging.WARNING if event.get("kind") in ("error", "warning") else logging.INFO
            self.logger.log(level, "%s", event.get("text"))
        elif kind == "finished":
            self.logger.info("%s: %s %s", event.get("scope"), event.get("outcome"), event.get("reason", ""))

    @Driver.check_active
    @step(args=["images", "system", "only"])
    def flash(self, images=None, system=None, only=None, skip=None, low_format=None):
        """Flashes the images directory or archive; ``only``/``skip`` take
        entry names (a list or a comma-separated string); ``low_format``
        True or False overrides the configuration file's LowFormat."""
        images = images or self.images
        if not images:
            raise UsageError(2, "usage", "flash() needs images, or the driver's images attribute")
        args = ["--images", self._path(images), "--system", system or self.system]
        # An empty selection is passed on, for tessalink-cli to refuse: left
        # out, it would make a narrowed run a full one.
        for option, names in (("--only", only), ("--skip", skip)):
            if names is not None:
                args += [option, names if isinstance(names, str) else ",".join(names)]
        if low_format is True:
            args.append("--low-format")
        elif low_format is False:
            args.append("--no-low-format")
        return self._cli("flash", *args)

    @Driver.check_active
    @step()
    def boot(self):
        """Boots what the board holds (Quick Boot); it leaves download mode."""
        return self._cli("boot")

    @Driver.check_active
    @step(args=["file", "address"])
    def run(self, file, address=None):
        """Downloads a user bin to RAM and runs it."""
        args = [self._path(file)]
        if address is not None:
            args += ["--address", address if isinstance(address, str) else f"{address:x}"]
        return self._cli("run", *args)

    @Driver.check_active
    @step()
    def info(self):
        """The board's hardware-information lines."""
        for event in self._cli("info"):
            if event["event"] == "info":
                return event.get("lines", [])
        return []


@target_factory.reg_driver
@attr.s(eq=False)
class TessalinkStrategy(Strategy):
    """off -> flashed -> shell, on a board in download mode with a UART."""
    bindings = {
        "tessalink": "TessalinkDriver",
        "console": "ConsoleProtocol",
        "shell": "ShellDriver",
    }

    status = attr.ib(default="unknown")

    @step(args=["status"])
    def transition(self, status, *, step):  # pylint: disable=redefined-outer-name
        if status not in ("off", "flashed", "shell"):
            raise StrategyError(f"can not transition to {status}")
        if status == self.status:
            step.skip("nothing to do")
            return
        if status == "off":
            self.target.deactivate(self.shell)
        elif status == "flashed":
            self.transition("off")
            self.target.activate(self.tessalink)
            self.tessalink.flash()
        elif status == "shell":
            self.transition("flashed")
            # The console first, so nothing the board prints as it boots is missed.
            self.target.activate(self.console)
            self.tessalink.boot()
            self.target.activate(self.shell)
        self.status = status
