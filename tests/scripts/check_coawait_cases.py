#!/usr/bin/env python3
"""What scripts/check-coawait flags in a co_await expression, and what it lets through."""
import importlib.machinery
import importlib.util
import pathlib
import sys

script = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2] / "scripts/check-coawait")
loader = importlib.machinery.SourceFileLoader("check_coawait", str(script))
spec = importlib.util.spec_from_loader("check_coawait", loader)
check = importlib.util.module_from_spec(spec)
loader.exec_module(check)

CASES = [
    # (name, code, what is flagged or None)
    ("aggregate argument", "auto r = co_await window->showDialog(p, OverlayOptions { .modal = false });",
     "a brace initialiser"),
    ("empty braces for a default argument", "auto r = co_await client.get(url, {}, timeout);", "a brace initialiser"),
    ("awaiter built in place", "co_await ReplyEnd { reply.get() };", "a brace initialiser"),
    ("capturing lambda argument", "co_await run([window, face]() -> Task<> { co_return; });", "a capturing lambda"),
    ("capture by default", "co_await run([&] { return 1; });", "a capturing lambda"),
    ("second await of a line", "auto a = co_await one(); auto b = co_await two(Options {});", "a brace initialiser"),
    ("await inside a call's argument", "use(co_await fetch(Options {}), 2);", "a brace initialiser"),
    ("named task", "auto task = client.get(url, {}, timeout);\nauto r = co_await std::move(task);", None),
    ("named awaiter", "ReplyEnd end { reply.get() };\nco_await end;", None),
    ("lambda without captures", "co_await run([]() -> Task<> { co_return; });", None),
    ("subscript", "auto r = co_await tasks[index];", None),
    ("braces after the awaited call", "if (co_await ready()) { go(); }", None),
    ("braces after a call taking the result", "use(co_await ready()); Options o {};", None),
    ("braces in a string", 'co_await log(QStringLiteral("{ not code }"));', None),
    ("braces in a comment", "co_await step(); // step({})", None),
    ("the operator's own name", "auto operator co_await() noexcept { return Awaiter { this }; }", None),
]

failed = 0
for name, code, expected in CASES:
    found = [what for _, what in check.faults(check.blank_comments_and_literals(code))]
    got = found[0] if found else None
    if got != expected:
        print(f"FAIL {name}: expected {expected}, got {got}")
        failed += 1
    else:
        print(f"ok   {name}")
sys.exit(1 if failed else 0)
