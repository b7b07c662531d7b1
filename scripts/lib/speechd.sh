# Sourced by the scripts that run the program, or the speech service itself,
# with a private runtime folder.  The program starts the speech service there
# when it first speaks (through Qt's speech module), and the service and its
# voice module outlive it, detached, and do not always heed a plain kill.
# end_speech_service RUNTIME ends exactly those: the processes of the speech
# service whose environment names RUNTIME as their runtime folder, which only
# this run's processes can, by their pids; a kill they ignore for 5 s is
# made a hard one.
end_speech_service() {
    local runtime=$1 pids=() entry pid
    [ -d "$runtime" ] || return 0
    for entry in /proc/[0-9]*; do
        pid=${entry#/proc/}
        grep -qa speech-dispatcher "$entry/cmdline" 2>/dev/null || continue
        tr '\0' '\n' <"$entry/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$runtime" && pids+=("$pid")
    done
    [ ${#pids[@]} -gt 0 ] || return 0
    kill "${pids[@]}" 2>/dev/null
    for _ in $(seq 1 25); do
        local alive=()
        for pid in "${pids[@]}"; do
            kill -0 "$pid" 2>/dev/null && alive+=("$pid")
        done
        [ ${#alive[@]} -eq 0 ] && return 0
        pids=("${alive[@]}")
        sleep 0.2
    done
    kill -KILL "${pids[@]}" 2>/dev/null
    return 0
}
