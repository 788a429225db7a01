# The shared start of the tests that run hydran under an address-space
# limit (`ulimit -v`); sourced by them.
#
#   absolute_path PATH            prints PATH made absolute
#   skip_under_sanitizers FLAG    exits 77 (skipped) when FLAG is ON: the
#                                 sanitizers reserve terabytes of shadow
#                                 memory, which no address-space limit admits
#   enter_scratch_dir             makes a scratch folder, removed at exit,
#                                 and goes into it (its path in $dir)

absolute_path() {
    case $1 in /*) echo "$1" ;; *) echo "$(pwd)/$1" ;; esac
}

skip_under_sanitizers() {
    if [ "$1" = ON ]; then
        echo "skipped: ulimit -v cannot be combined with the sanitizers' shadow memory"
        exit 77
    fi
}

enter_scratch_dir() {
    dir=$(mktemp -d) || exit 1
    trap 'rm -rf "$dir"' EXIT
    cd "$dir" || exit 1
}
