#!/usr/bin/env python3
"""The layer checks catch QML loaded by a file name or address from a layer
above: in QML strings (Qt.resolvedUrl, a Loader's source, Qt.createComponent)
and in C++ that names a QML file or a folder's module address. Loads that
point down or stay in their folder, and names in comments, pass."""
import pathlib
import subprocess
import sys

here = pathlib.Path(__file__).resolve().parent
scripts = here.parent.parent / "scripts"
fixture = here / "fixture" / "src"

expected = {
    "check-qml-layers": {
        "board/qml/Sneaky.qml:4: board loads ../../app/MainWindow.qml from app/",
        "board/qml/Sneaky.qml:5: board loads ../../app/MainWindow.qml from app/",
        "board/qml/Sneaky.qml:6: board loads ../../app/MainWindow.qml from app/",
    },
    "check-includes": {
        "detail/Presenter.cpp:7: detail loads qrc:/qt/qml/Tavolin/app/MainWindow.qml from app/",
        "detail/Presenter.cpp:12: detail loads qrc:/qt/qml/Tavolin/app/ from app/",
        "detail/Presenter.cpp:17: detail loads MainWindow.qml from app/",
    },
}

failed = False
for script, faults in expected.items():
    run = subprocess.run([sys.executable, str(scripts / script), str(fixture)], capture_output=True, text=True)
    found = set(run.stdout.splitlines()[:-1])
    if run.returncode != 1 or found != faults:
        failed = True
        print(f"{script}: exit {run.returncode}")
        for line in sorted(faults - found):
            print(f"  missed: {line}")
        for line in sorted(found - faults):
            print(f"  unexpected: {line}")
sys.exit(1 if failed else 0)
