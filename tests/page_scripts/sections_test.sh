#!/usr/bin/env bash
# sections_test.sh JOIN_SECTIONS LINTER_DIR WRAPPER: joins small sets of page
# script sections as the build does (cmake/JoinSections.cmake) and lints
# them as the test command does (lint.sh): the order a join gives, the joins
# that must fail and why, and the headers the lint must refuse.
set -euo pipefail
JOIN="$1" LINTER_DIR="$2" WRAPPER="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# section DIR NAME USES GIVES BODY: a section file with its header.
section() {
  mkdir -p "$1"
  printf '// uses: %s\n// gives: %s\n%s\n' "$3" "$4" "$5" >"$1/$2.js"
}

# join CASE ROOTS...: joins CASE's sections for ROOTS (all when none); the
# output is CASE/out.js and CASE/out.json, what the join said CASE/said.
join() {
  local dir="$work/$1"
  shift
  local roots
  if [ $# -eq 0 ]; then roots="$(printf '%s;' "$dir"/sections/*.js)"; else roots="$(printf "$dir/sections/%s.js;" "$@")"; fi
  cmake "-DSECTIONS_DIR=$dir/sections" "-DROOTS=$roots" "-DOUTPUT=$dir/out.js" "-DMANIFEST=$dir/out.sections.json" \
    -P "$JOIN" >"$dir/said" 2>&1
}

order() { grep -o '"name": "[^"]*"' "$work/$1/out.sections.json" | cut -d'"' -f4 | tr '\n' ' ' | sed 's/ $//'; }

expect_order() { # CASE EXPECTED ROOTS...
  local case="$1" expected="$2"
  shift 2
  if ! join "$case" "$@"; then
    echo "FAIL $case: the join failed: $(cat "$work/$case/said")"; failures=$((failures + 1)); return
  fi
  local got
  got="$(order "$case")"
  if [ "$got" != "$expected" ]; then
    echo "FAIL $case: joined as \"$got\", not \"$expected\""; failures=$((failures + 1)); return
  fi
  # The joined text is the sections' texts in that order.
  local joined=""
  for name in $got; do joined+="$(cat "$work/$case/sections/$name.js")"$'\n'; done
  if [ "$(cat "$work/$case/out.js")" != "${joined%$'\n'}" ]; then
    echo "FAIL $case: the joined text is not its sections' in order"; failures=$((failures + 1)); return
  fi
  echo "ok   $case: $got"
}

expect_failure() { # CASE MESSAGE ROOTS...
  local case="$1" message="$2"
  shift 2
  if join "$case" "$@"; then
    echo "FAIL $case: joined, though it should fail with \"$message\""; failures=$((failures + 1)); return
  fi
  if ! tr '\n' ' ' <"$work/$case/said" | sed 's/  */ /g' | grep -qF -- "$message"; then
    echo "FAIL $case: failed, but did not say \"$message\": $(cat "$work/$case/said")"; failures=$((failures + 1)); return
  fi
  if [ -e "$work/$case/out.js" ]; then
    echo "FAIL $case: a failed join wrote a script"; failures=$((failures + 1)); return
  fi
  echo "ok   $case: fails, saying \"$message\""
}

expect_lint() { # CASE EXPECTED(pass | a finding's text)
  local case="$1" expected="$2" said status=0
  join "$case" || { echo "FAIL $case: the join failed: $(cat "$work/$case/said")"; failures=$((failures + 1)); return; }
  said="$(cd "$work/$case" && bash "$here/lint.sh" "$LINTER_DIR" "$WRAPPER" out.sections.json 2>&1)" || status=$?
  if [ "$expected" = pass ]; then
    [ "$status" -eq 0 ] && { echo "ok   $case: the lint passes"; return; }
  elif [ "$status" -ne 0 ] && grep -qF -- "$expected" <<<"$said"; then
    echo "ok   $case: the lint finds \"$expected\""; return
  fi
  echo "FAIL $case: the lint said (status $status): $said"; failures=$((failures + 1))
}

# Each after the sections it uses, the others in name order.
d="$work/ordered/sections"
section "$d" 10-a "20-b 30-c" nothing "b; c;"
section "$d" 20-b nothing "b" "const b = 2;"
section "$d" 30-c "20-b" "c" "const c = b;"
section "$d" 40-d nothing nothing "void 0;"
expect_order ordered "20-b 30-c 10-a 40-d"

# A script for one root: only the sections it needs, whatever the others say.
d="$work/rooted/sections"
section "$d" 10-a nothing "a" "function a() {}"
section "$d" 20-b "10-a" nothing "a();"
section "$d" 30-c "99-gone" nothing "void 0;"
expect_order rooted "10-a 20-b" 20-b

d="$work/missing/sections"
section "$d" 10-a "00-prelude 15-none" nothing "void 0;"
section "$d" 00-prelude nothing nothing "void 0;"
expect_failure missing "10-a uses 15-none, which is no section of"

d="$work/circular/sections"
section "$d" 05-first nothing nothing "void 0;"
section "$d" 10-a "20-b" "a" "const a = () => b;"
section "$d" 20-b "30-c" "b" "const b = () => c;"
section "$d" 30-c "10-a" "c" "const c = () => a;"
expect_failure circular "sections use each other: 10-a uses 20-b uses 30-c uses 10-a"

d="$work/itself/sections"
section "$d" 10-a "10-a" nothing "void 0;"
expect_failure itself "sections use each other: 10-a uses 10-a"

d="$work/headless/sections"
section "$d" 10-a nothing nothing "void 0;"
printf 'const b = 1;\n' >"$d/20-b.js"
expect_failure headless "20-b ($d/20-b.js) does not open with its header"

d="$work/undeclared/sections"
section "$d" 10-a nothing "a b" "const a = 1; // b"
expect_failure undeclared "10-a gives b but declares no b at the start of a line"

if [ -x "$LINTER_DIR/node_modules/.bin/eslint" ]; then
  d="$work/headers-true/sections"
  section "$d" 10-a nothing "a" "const a = () => 1;"
  section "$d" 20-b "10-a" nothing "a();"
  expect_lint headers-true pass

  d="$work/use-unsaid/sections"
  section "$d" 10-a nothing "a" "const a = () => 1;"
  section "$d" 20-b nothing nothing "a();"
  expect_lint use-unsaid "'a' is not defined: 10-a gives it; put 10-a in the \"// uses:\" line"

  # A name looked at only with typeof is a use too: before its section has
  # set it up, typeof throws on it.
  d="$work/typeof-unsaid/sections"
  section "$d" 10-a nothing "a" "const a = () => 1;"
  section "$d" 20-b nothing nothing "window.kind = typeof a;"
  expect_lint typeof-unsaid "'a' is not defined: 10-a gives it; put 10-a in the \"// uses:\" line"

  d="$work/give-unsaid/sections"
  section "$d" 10-a nothing nothing "const a = () => 1;"
  section "$d" 20-b nothing nothing "a();"
  expect_lint give-unsaid "10-a declares it; put it in the \"// gives:\" line of 10-a and 10-a in the \"// uses:\" line of this one"

  # A section that gives no names is used for what it sets up on the page: a
  # member the user wraps, which must be there first.
  d="$work/set-up-used/sections"
  section "$d" 10-a nothing nothing "EventTarget.prototype.attachEvent = () => 1;"
  section "$d" 20-b "10-a" nothing "const attach = EventTarget.prototype.attachEvent; void attach;"
  expect_lint set-up-used pass

  d="$work/use-stale/sections"
  section "$d" 10-a nothing "a" "const a = () => 1;"
  section "$d" 20-b "10-a" "b" "const b = () => 2;"
  section "$d" 30-c "10-a 20-b" nothing "a();"
  expect_lint use-stale "its header says it uses 20-b, but it uses none of the names 20-b gives"
else
  echo "FAIL the headers' lint: ESLint is not installed in $LINTER_DIR (bash scripts/test.sh installs it)"
  failures=$((failures + 1))
fi

echo "sections: $failures failed"
[ "$failures" -eq 0 ]
