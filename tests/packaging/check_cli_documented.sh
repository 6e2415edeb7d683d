#!/usr/bin/env bash
# Every option and every command that selvane-cli's own help lists must be
# described in its man page and in the command-line reference page.
# Usage: check_cli_documented.sh SELVANE_CLI PAGE
#   PAGE: the man page as roff, or the Markdown page (*.md)
set -euo pipefail
cli=$1
page=$2

help=$("$cli" --help)
if [[ $page == *.md ]]; then
  # Commands and options stand in code spans: `scan`, `read-reg ADR REG`, `--mqtt URL`.
  text=$(<"$page")
  command_pattern() { printf '`%s[` ]' "$1"; }
  option_pattern() { printf '`%s[` =]' "$1"; }
else
  # The man page: a command heads its own indented paragraph.
  text=$(MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
  command_pattern() { printf '^ +%s( |$)' "$1"; }
  option_pattern() { printf -- '%s([^a-z-]|$)' "$1"; }
fi

missing=()
# Commands: the first word of each line below "Commands:".
while read -r cmd; do
  [ -n "$cmd" ] || continue
  grep -q -E -- "$(command_pattern "$cmd")" <<<"$text" || missing+=("command $cmd")
done < <(sed -n '/^Commands:/,$p' <<<"$help" | tail -n +2 | awk '{print $1}')

# Options: every long option of the options block.
while read -r opt; do
  grep -q -E -- "$(option_pattern "$opt")" <<<"$text" || missing+=("option $opt")
done < <(sed -n '/^Options:/,/^Commands:/p' <<<"$help" | grep -o -E -- '--[a-z][a-z-]*' | sort -u)

[ ${#missing[@]} -gt 0 ] || exit 0
printf 'not in %s:' "$(basename "$page")" >&2
printf ' %s;' "${missing[@]}" >&2
printf '\n' >&2
exit 1
