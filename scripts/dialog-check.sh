# The check that a newly set-up game starts: under an Xvfb of its own, the command must show
# the start-up dialog, and the dialog's Escape key must end it with status 0. Used by
# scripts/fresh-check (scripts/play in the fresh root) and scripts/package-check (the
# installed menu entry). Sourced, not run; needs Xvfb and xdotool.
#
#   brakmoor_dialog_check SECONDS COMMAND [ARGS...]
# Waits up to SECONDS for the dialog (a build may come first). COMMAND runs with DISPLAY set
# to the Xvfb and its output in a log that a failure shows; it may be a shell function, which
# should exec the game so that its process id is the game's. Returns 0 when the game ended by
# itself with status 0 within 10 s of Escape, 1 otherwise; safe under set -euo pipefail. Stops the Xvfb and the game it
# started, by their process ids.
brakmoor_dialog_check() {
  local seconds=$1
  shift
  local scratch xvfb game window status=1
  scratch=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  if [ ! -s "$scratch/display" ]; then
    echo "Xvfb did not start: $(cat "$scratch/xvfb.log")"
    kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
    return 1
  fi
  local old_display=${DISPLAY-}
  export DISPLAY=:$(cat "$scratch/display")
  "$@" >"$scratch/game.log" 2>&1 &
  game=$!
  window=
  local deadline=$((SECONDS + seconds))
  while [ $SECONDS -lt $deadline ]; do
    window=$(xdotool search --name '^Brakmoor$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.2
  done
  if [ -n "$window" ]; then
    echo "the start-up dialog is on the screen; pressing Escape"
    xdotool windowfocus --sync "$window" key Escape || true
    for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$game" 2>/dev/null; then
      echo "the game did not end within 10 s of Escape"
      kill "$game" 2>/dev/null || true
    fi
    status=0
    wait "$game" || status=$?
    echo "the game ended with status $status"
    [ "$status" -eq 0 ] || { cat "$scratch/game.log"; status=1; }
  else
    echo "the start-up dialog never appeared"
    kill "$game" 2>/dev/null || true; wait "$game" 2>/dev/null || true
    cat "$scratch/game.log"
    status=1
  fi
  kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true
  if [ -n "$old_display" ]; then export DISPLAY=$old_display; else unset DISPLAY; fi
  rm -rf "$scratch"
  return "$status"
}
