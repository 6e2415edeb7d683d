#!/usr/bin/env bash
# Every option and every command that selvane-cli's own help lists must be
# described in its man page.
# Usage: check_man_pages.sh SELVANE_CLI MAN_PAGE_ROFF
set -euo pipefail
cli=$1
page=$2

help=$("$cli" --help)
text=$(MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)

missing=()
# Commands: the first word of each line below "Commands:".
while read -r cmd; do
  [ -n "$cmd" ] || continue
  grep -q -E "^ +$cmd( |$)" <<<"$text" || missing+=("command $cmd")
done < <(sed -n '/^Commands:/,$p' <<<"$help" | tail -n +2 | awk '{print $1}')

# Options: every long option of the options block.
while read -r opt; do
  grep -q -F -- "$opt" <<<"$text" || missing+=("option $opt")
done < <(sed -n '/^Options:/,/^Commands:/p' <<<"$help" | grep -o -E -- '--[a-z][a-z-]*' | sort -u)

[ ${#missing[@]} -gt 0 ] || exit 0
printf 'not in %s:' "$(basename "$page")" >&2
printf ' %s;' "${missing[@]}" >&2
printf '\n' >&2
exit 1
