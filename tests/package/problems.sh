# Sourced by the package checks: problem MESSAGE... prints a failure and
# counts it in $problems, so that a check reports everything wrong at once.
problems=0
problem() {
    echo "FAIL: $*"
    problems=$((problems + 1))
}
