#!/usr/bin/env bash
# Runs the labgrid driver's tests with Debian's python3-labgrid (its pytest
# plugin reads the example environment); 77, for CTest's skip, without it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
if ! "$python" -c 'import labgrid, pytest' 2>/dev/null; then
  echo "labgrid tests skipped: python3-labgrid is not installed"
  exit 77
fi
cd "$here"
export PYTHONDONTWRITEBYTECODE=1
exec "$python" -m pytest -q -p no:cacheprovider --lg-env ../example/env.yaml "$@" .
