#!/usr/bin/python3
"""The README's board-farm examples are the files CI runs: each example
file must stand in the README whole, as a fenced block of its own."""

import pathlib
import sys

REPO = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = [
    ("yaml", "integrations/labgrid/example/env.yaml"),
    ("jinja", "integrations/lava/example/device.jinja2"),
    ("jinja", "integrations/lava/tessalink.jinja2"),
    ("yaml", "integrations/lava/example/job.yaml"),
]


def main():
    readme = (REPO / "README.md").read_text()
    stale = [path for fence, path in EXAMPLES
             if f"```{fence}\n{(REPO / path).read_text()}```\n" not in readme]
    for path in stale:
        print(f"README.md does not hold {path} as it is: copy it into the Board farms section again")
    print(f"{len(EXAMPLES) - len(stale)} passed, {len(stale)} failed")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
