#!/usr/bin/env bash
# Installs the Debian packages the build needs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
sudo_cmd=""
if [ "$(id -u)" != 0 ]; then sudo_cmd="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Another package manager at work on the machine (a second checkout's set-up, the
# system's own updates) holds apt's locks for a while: wait for them, within a bound,
# rather than fail. dpkg's lock is waited for by apt itself; a lock apt does not wait for
# (the package lists' during an update) is tried again every few seconds.
lock_wait=600
retry_pause=10
apt_get() {
    local started=$SECONDS output status
    while :; do
        status=0
        output=$($sudo_cmd apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>&1) || status=$?
        printf '%s\n' "$output"
        if [ "$status" = 0 ]; then return 0; fi
        if ! grep -qi "could not get lock\|unable to lock\|unable to acquire" <<<"$output" ||
            [ $((SECONDS - started)) -ge "$lock_wait" ]; then
            return "$status"
        fi
        echo "setup: apt's lock is held by another program; trying again in ${retry_pause} s" >&2
        sleep "$retry_pause"
    done
}

apt_get update
# shellcheck disable=SC2046
apt_get install -y --no-install-recommends $(cat "$here/packages.txt")
