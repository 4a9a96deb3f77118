#!/usr/bin/python3
"""Runs the example LAVA job with Debian's lava-dispatcher (lava-run, no
server) against tessalink-simboard: it must pass, flashing the images
archive and logging in on the board's UART; the same job on a board lost
mid-flash must fail with the flasher's error, and on a board lost as it is
booted with the power command's. Exit 77 (a skip for CTest)
where lava-run is not installed.

The device dictionary and the job are the example files, with two things
put in for this machine: the UART's path and the images' URL (a file://
URL of an archive made here from examples/images)."""

import json
import os
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
LAVA = HERE.parent
sys.path.insert(0, str(LAVA.parent / "testsupport"))
from simboard import BIN, IMAGES, Simboard  # noqa: E402  pylint: disable=wrong-import-position

EXAMPLE_UART = "/dev/serial/by-id/usb-corvidstone-uart-if00"
EXAMPLE_URL = "https://images.example.org/corvidstone/linux-images.tar.gz"


def render_device(work, uart):
    import jinja2  # pylint: disable=import-outside-toplevel
    dictionary = (LAVA / "example" / "device.jinja2").read_text().replace(EXAMPLE_UART, uart)
    (work / "device.jinja2").write_text(dictionary)
    env = jinja2.Environment(loader=jinja2.FileSystemLoader([str(work), str(LAVA)]),
                             undefined=jinja2.StrictUndefined)
    device = work / "device.yaml"
    device.write_text(env.get_template("device.jinja2").render(tessalink_cli=str(BIN / "tessalink-cli")))
    return device


def run_job(name, boards, work, archive):
    served = Simboard(boards)
    try:
        job = work / f"{name}.yaml"
        job.write_text((LAVA / "example" / "job.yaml").read_text().replace(EXAMPLE_URL, archive.as_uri()))
        device = render_device(work, served.uart())
        output = work / f"{name}-output"
        env = dict(os.environ, TESSALINK_SIMULATED_BOARD=served.setting, XDG_STATE_HOME=str(work / "state"))
        env.pop("TESSALINK_SIMULATED_BOARD_STORE", None)
        start = time.monotonic()
        done = subprocess.run(["lava-run", "--job-id", name, "--output-dir", str(output), "--device", str(device),
                               str(job)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                              timeout=300, check=False)
        log = done.stdout.decode("utf-8", "replace")
        (work / f"{name}.log").write_text(log)
        if os.environ.get("TESSALINK_LAVA_LOGS"):
            shutil.copy(work / f"{name}.log", os.environ["TESSALINK_LAVA_LOGS"])
        print(f"{name}: lava-run exit code {done.returncode} in {time.monotonic() - start:.1f} s")
        kernel = None
        store = pathlib.Path(served.dir.name) / "store" / "kern"
        if store.exists():
            kernel = store.read_bytes()
        return done.returncode, log, kernel
    finally:
        served.stop()


def messages(log):
    """The "msg" of every line of lava-run's log (one JSON object a line)."""
    found = []
    for line in log.splitlines():
        try:
            found.append(json.loads(line).get("msg"))
        except (ValueError, AttributeError):
            pass
    return found


def results_of(log):
    """The results of the job's actions, by case."""
    return {m["case"]: m for m in messages(log) if isinstance(m, dict) and "case" in m}


def check(condition, what, log):
    if not condition:
        print(f"FAILED: {what}\n--- lava-run's log (last 40 lines) ---")
        print("\n".join(log.splitlines()[-40:]))
        sys.exit(1)


def main():
    if not shutil.which("lava-run"):
        print("LAVA job skipped: lava-dispatcher is not installed")
        return 77
    with tempfile.TemporaryDirectory(prefix="tessalink-lava-") as name:
        work = pathlib.Path(name)
        archive = work / "linux-images.tar.gz"
        with tarfile.open(archive, "w:gz") as tar:
            tar.add(IMAGES, arcname="images")

        code, log, kernel = run_job("passes", "210,reset=200", work, archive)
        results = results_of(log)
        check(code == 0 and results.get("job", {}).get("result") == "pass", "the job on the served board passes", log)
        for case in ("pdu-reboot", "kernel-messages", "login-action"):
            check(results.get(case, {}).get("result") == "pass", f"{case} passes", log)
        check(kernel == (IMAGES / "linux" / "zImage").read_bytes(), "the board holds the archive's kernel", log)
        # Under LAVA's pseudo-terminal the flash writes plain lines.
        board = [m for m in messages(log) if isinstance(m, str) and m.startswith(">> ")]
        check(any("All operations was completed successfully." in m for m in board), "the flash's lines", log)
        check(not any("\x1b" in m for m in board), "no escape sequence (progress redraw) in the log", log)

        code, log, _ = run_job("lost", "210,reset=200,lose=kern", work, archive)
        results = results_of(log)
        job = results.get("job", {})
        check(code != 0 and job.get("result") == "fail", "the job on a board lost mid-flash fails", log)
        check(job.get("error_type") == "Job" and job.get("error_msg") == "Unable to flash the device",
              "the flasher's error", log)
        check(">> The board was disconnected.\r" in messages(log), "the board-lost reason in the log", log)
        check("login-action" not in results, "no boot after the failed flash", log)

        # Flashed, then gone as it is told to boot: the power command fails.
        code, log, _ = run_job("boot-lost", "210,reset=200,lose=boot", work, archive)
        job = results_of(log).get("job", {})
        check(code != 0 and job.get("result") == "fail", "the job on a board lost at boot fails", log)
        check(job.get("error_type") == "Infrastructure" and "Unable to reboot" in job.get("error_msg", ""),
              "the power command's error", log)
    print("3 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
