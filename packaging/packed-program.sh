# Shared by the package checks (sourced): what every packed Linux program
# must be, and a run of it on the packed sample BBS.

# Fails unless `program` is stripped and static: no program interpreter and
# no shared library, so that it runs on any Linux whatever its C library.
check_static_and_stripped() {
  local program=$1 name=$2
  # readelf finds nothing in a file it cannot read, so that comes first.
  if ! readelf -h "$program" >/dev/null 2>&1; then
    echo "$name is not a program"
    return 1
  fi
  if readelf -S "$program" | grep -q '\.symtab'; then
    echo "$name is not stripped"
    return 1
  fi
  if readelf -l "$program" | grep -q 'INTERP' || readelf -d "$program" | grep -q 'NEEDED'; then
    echo "$name needs shared libraries:"
    readelf -d "$program" | grep 'NEEDED' || true
    return 1
  fi
}

# Fails unless `program`, packed for Debian architecture `arch`, is built
# for the oldest processor its package serves: the armhf one for the ARMv6
# with VFP of a Raspberry Pi 1 or Zero, its floating point on the VFP.
check_processor() {
  local program=$1 arch=$2 attributes
  [ "$arch" = armhf ] || return 0
  attributes=$(readelf -A "$program")
  if ! grep -q 'Tag_CPU_arch: v6$' <<<"$attributes" || ! grep -q 'Tag_FP_arch: VFPv2$' <<<"$attributes"; then
    echo "$program is not built for ARMv6 with VFPv2:"
    grep -E 'Tag_(CPU|FP)_arch' <<<"$attributes" || true
    return 1
  fi
}

# Sets `runner` to what starts a program of Debian architecture `arch`
# here: nothing on its own machine, qemu-user for the arm ones (a static
# program needs no libraries beside the emulator), as the oldest processor
# each package serves: for armhf the ARM1176 (ARMv6 with VFPv2) of a
# Raspberry Pi 1 or Zero, for arm64 the Cortex-A53 of a Pi 3. Fails, saying
# why, where it cannot be run.
find_runner() {
  local arch=$1 qemu= cpu=
  runner=()
  [ "$arch" = "$(dpkg --print-architecture)" ] && return 0
  case $arch in
    arm64) qemu=qemu-aarch64-static cpu=cortex-a53 ;;
    armhf) qemu=qemu-arm-static cpu=arm1176 ;;
  esac
  if [ -n "$qemu" ] && command -v "$qemu" >/dev/null 2>&1; then
    runner=("$qemu" -cpu "$cpu")
    return 0
  fi
  echo "a program for $arch, and nothing here that runs it"
  return 1
}

# A check that cannot run the packed program fails, unless that run is
# skipped on purpose: ORVANTA_SKIP_PACKED_RUN holds why (a machine without
# qemu-user or wine, say), and the check says so.
skip_run_on_purpose() {
  if [ -z "${ORVANTA_SKIP_PACKED_RUN:-}" ]; then
    echo "the packed program is not checked, so the package is not: set ORVANTA_SKIP_PACKED_RUN to the reason to skip its run on purpose"
    return 1
  fi
  echo "the packed program's run is skipped on purpose: $ORVANTA_SKIP_PACKED_RUN"
}

# Runs `program` in a copy of the packed sample BBS `sample` in `work`,
# and fails unless it makes the sample's bulletin.
check_sample_run() {
  local program=$1 sample=$2 work=$3 last version status=0
  version=$("${runner[@]}" "$program" --version 2>&1) || status=$?
  if [ "$status" -ne 0 ] || [ "${version#ORVANTA v}" = "$version" ]; then
    echo "the packed program does not start here (${runner[*]}), status $status: $version"
    return 1
  fi
  cp -r "$sample" "$work/board"
  (cd "$work/board" && "${runner[@]}" "$program" </dev/null >"$work/screen")
  last=$(tail -n 1 "$work/screen")
  if [ "$last" != ">  Everything ready! Have a nice day!" ] || [ ! -s "$work/board/DISPLAY/BULLET1.CLR" ]; then
    echo "the packed program did not make the sample's bulletin:"
    cat "$work/screen"
    return 1
  fi
}
