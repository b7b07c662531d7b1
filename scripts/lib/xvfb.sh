# Sourced by the window checks.  start_xvfb FOLDER starts Xvfb on a display
# it picks itself (it writes the number to fd 3), sets xvfb_pid and display
# (":N"), and keeps its log in FOLDER/xvfb.log.  Returns 1 when Xvfb did not
# start, with its log on stderr.  The caller stops it by its pid.
start_xvfb() {
    local folder=$1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 1 50); do
        [ -s "$folder/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.2
    done
    if [ ! -s "$folder/display" ]; then
        cat "$folder/xvfb.log" >&2
        return 1
    fi
    display=:$(head -n 1 "$folder/display")
}
