#!/usr/bin/env bash
# Settings-file helpers shared by the start script and the operator test; source it.
# zel_set_keys INI writes every "SECTION<tab>KEY<tab>VALUE" line of its input into INI in
# one pass, keeping everything else: a key that is there takes the new value in its place,
# a new key goes to the end of its section, a new section to the end of the file. Section
# and key names are matched whatever their case; a key given twice takes the later value.
# zel_set_key INI SECTION KEY VALUE writes one key the same way.
# zel_demo_settings INI PORT names the libraries and the port and, when INI does not
# exist yet, describes the demonstration trough that the emulator models.

zel_set_keys() {
  local ini="$1" tmp
  tmp="$(mktemp)"
  [ -f "$ini" ] || : > "$ini"
  awk '
    function trim(x) { sub(/^[ \t]+/, "", x); sub(/[ \t\r]+$/, "", x); return x }
    # The keys of the section being left that it did not hold yet.
    function flush(   i) {
      for (i = 1; i <= n; i++)
        if (!done[i] && tolower(sec[i]) == cur) { print key[i] "=" value[i]; done[i] = 1 }
    }
    NR == FNR {
      tab = index($0, "\t"); rest = substr($0, tab + 1); tab2 = index(rest, "\t")
      if (!tab || !tab2) next
      s = substr($0, 1, tab - 1); k = substr(rest, 1, tab2 - 1)
      id = tolower(s) SUBSEP tolower(k)
      if (!(id in slot)) { slot[id] = ++n; sec[n] = s; key[n] = k }
      value[slot[id]] = substr(rest, tab2 + 1)
      next
    }
    /^[ \t]*\[/ {
      if (!(cur in seen)) flush()
      seen[cur] = 1
      name = $0; sub(/^[ \t]*\[/, "", name); sub(/\].*$/, "", name)
      cur = tolower(name)
      print; next
    }
    index($0, "=") && !(cur in seen) {
      id = cur SUBSEP tolower(trim(substr($0, 1, index($0, "=") - 1)))
      if (id in slot) {
        if (!done[slot[id]]) { print key[slot[id]] "=" value[slot[id]]; done[slot[id]] = 1 }
        next
      }
    }
    { print }
    END {
      if (!(cur in seen)) flush()
      for (i = 1; i <= n; i++) {
        if (done[i]) continue
        cur = tolower(sec[i])
        print "[" sec[i] "]"
        flush()
      }
    }
  ' - "$ini" > "$tmp" && mv "$tmp" "$ini"
}

zel_set_key() { printf '%s\t%s\t%s\n' "$2" "$3" "$4" | zel_set_keys "$1"; }

# The demonstration trough: 400 steps per mm on barriers and dipper, speed codes in steps
# per second on every drive, a film 7.5 cm wide and 240 cm² when open, both balances (main
# and doser) at 11296 counts on clean water at 20 °C (72.8 mN/m) and 100 counts fewer per
# mN/m; and 40 µL of a 1 mg/mL stearic acid solution spread on it, so the first reading is
# about 0 mN/m and the film at 30 mN/m (about 164 cm²) carries a day's first depositions.
zel_demo_settings() {
  local ini="$1" port="$2" fresh=0 drive name pair batch=""
  # The keys go in as one batch: one pass over the file, however many keys.
  zel_demo_key() { batch+="$1"$'\t'"$2"$'\t'"$3"$'\n'; }
  [ -f "$ini" ] || fresh=1
  zel_demo_key Common HLFileName hwzel.so
  zel_demo_key Common FilerDllFileName zelfiler.so
  zel_demo_key PortSettings Port "$port"
  if [ "$fresh" != 1 ]; then
    printf '%s' "$batch" | zel_set_keys "$ini"
    return
  fi
  for drive in barrier1:58000 barrier2:58000 dipper:40000; do
    name="${drive%%:*}"
    for pair in Fclk=1 FclkDivide=1 uSteps=1 numStepsPerOborot=400 gear=1 vintStep=1 hwMin=0 \
      "hwMax=${drive##*:}" zeroHw=0 minSpeed=0.01 maxSpeed=2 old=0; do
      zel_demo_key CalibrateParam "$name.${pair%%=*}" "${pair#*=}"
    done
  done
  # Every other drive takes the same speed codes, steps per second. The dosers, the pump,
  # the rotating barrier, the tape and the spindles microstep (3200 steps a revolution),
  # so that one code is a fine step of their speed; the two turning platforms do not.
  for name in doser doser2 perilstaticPump rotatingBarrier tape diskDipper cylDipper revolver dipperRotator; do
    for pair in Fclk=1 FclkDivide=1 uSteps=1 old=0; do
      zel_demo_key CalibrateParam "$name.${pair%%=*}" "${pair#*=}"
    done
  done
  for name in doser doser2 perilstaticPump rotatingBarrier tape diskDipper cylDipper; do
    zel_demo_key CalibrateParam "$name.numStepsPerOborot" 3200
  done
  # The doser, the rotating barrier and the tape run every speed code the emulator runs:
  # from 1 step a second to 65535, in revolutions of the motor a second (3200 steps each).
  for name in doser rotatingBarrier tape; do
    zel_demo_key CalibrateParam "$name.minSpeed" 0.0003125
    zel_demo_key CalibrateParam "$name.maxSpeed" 20.4796875
  done
  # Runs that carry the substrate at a pace to watch: the roll at 1 rpm, the tape at
  # 100 mm/min (the windows' own default is the drive's slowest speed).
  zel_demo_key RollDepositionCtrl Speed 1
  # The runs that hold a pressure of their own (roll, disk, cylinder membrane) hold the
  # film's working 30 mN/m within 0.5, barrier 1 bringing the film there at 30 mm/min and
  # following it at 6: the windows' own 0.1 mN/m at the barrier's slowest speed would open
  # a compressed film the whole way at a crawl before the substrate turns.
  for name in RollDepositionCtrl DiskDepositionCtrl CylinderMembraneDepositionCtrl; do
    for pair in Pressure=30 RangePressure=0.5 SpeedApproach=30 SpeedFeedback=6; do
      zel_demo_key "$name" "${pair%%=*}" "${pair#*=}"
    done
  done
  for pair in Rotbar.Speed=1 Tape.Speed=100; do
    zel_demo_key TapeDepositionCtrl "${pair%%=*}" "${pair#*=}"
  done
  # The accessory manual window's speed bars span each drive's speed codes.
  zel_demo_key ManualControl2 old 0
  for pair in ballance.shMin=0 ballance.shMax=72.8 ballance.hwMin=4016 ballance.hwMax=11296 \
    doserBallance.shMin=0 doserBallance.shMax=72.8 doserBallance.hwMin=4016 doserBallance.hwMax=11296 \
    surface.length=7.5 surface.squareMin=22.5 surface.squareMax=240; do
    zel_demo_key CalibrateParam "${pair%%=*}" "${pair#*=}"
  done
  # The dipper counts upward from its lowest point: the layer-by-layer runs park the
  # substrate at the top of its travel, clear of every cell, while the revolver turns.
  zel_demo_key ManualControl LblDipperUpLimit 40000
  # The manual window's dipper speed is the speed of every dipper move a program leaves
  # without one of its own (the layer-by-layer runs' moves to and from the park level):
  # position 498 of its bar (0.6 to 120 mm/min) is 60 mm/min, 400 steps a second.
  zel_demo_key ManualControl DipperSpeed 498
  # The barriers' bars span the same speeds: position 246 is 30 mm/min, so Close and Open
  # in the manual window take the trough's travel in about five minutes, not four hours.
  zel_demo_key ManualControl Barrier1Speed 246
  zel_demo_key ManualControl Barrier2Speed 246
  # The emulator's revolver: ring 1 holds cells 1 to 8, ring 2 cells 9 to 20, the first cell
  # of each at the revolver's zero; the dipper platform (400 steps a turn) stands over the
  # trough at 0, over ring 1 at 100 steps and over ring 2 at 300.
  for pair in revolver.countRings=2 revolver.ring1.countCells=8 revolver.ring2.countCells=12 \
    dipperRotator.countRings=2 dipperRotator.ring0.ringPos=0 dipperRotator.ring1.ringPos=100 \
    dipperRotator.ring2.ringPos=300; do
    zel_demo_key CalibrateParam "${pair%%=*}" "${pair#*=}"
  done
  for pair in "CompoundName=Stearic acid" Aliquot=0.04 CompositionCount=1 "SolName0=Stearic acid" \
    M_ind0=284.48 m_par0=0.001; do
    zel_demo_key ExpSetupForm "${pair%%=*}" "${pair#*=}"
  done
  # The emulator's substrate: a plate 25 mm wide (its --substrate-width), coated on both
  # faces over the whole stroke that deposits; over the demonstration stroke from 50 mm
  # down to 20 mm that is 25 x 30 = 750 mm², so a deposition reads R/Z near 1.
  for pair in UpperLimit=50 LowerLimit=20 PlateArea=750; do
    zel_demo_key DepositionControl "${pair%%=*}" "${pair#*=}"
  done
  # Tape deposition and rinse carries its substrate on the tape (300 mm/min) past the
  # rotating barrier (10 rpm): a START from a fresh start carries and records.
  for pair in tape.speed=300 rotbar.speed=10; do
    zel_demo_key TDARCtrl "${pair%%=*}" "${pair#*=}"
  done
  printf '%s' "$batch" | zel_set_keys "$ini"
}
