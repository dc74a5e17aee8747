#!/usr/bin/env python3
"""The names checker on a small tree of its own: a qualified name counts only
as a member of its class or namespace, not as two words found anywhere, and
a wrong name is reported at its true line.
Usage: DocNamesCheckerTest.py <DocNamesTest.py> <scratch folder>
"""
import os
import shutil
import subprocess
import sys

checker, scratch = sys.argv[1], sys.argv[2]
tree = os.path.join(scratch, "tree")
shutil.rmtree(tree, ignore_errors=True)
os.makedirs(os.path.join(tree, "src"))
files = {
    "src/Wizard.h": """namespace ui {
class KYNET_CXX_API Frame {
public:
    virtual void Change();
    static constexpr int kLimit = 1;
};
class Wizard final : public Frame {
    void Other();  // Wizard::Change is only said in this comment
};
}  // namespace ui
""",
    "src/Wizard.cpp": """#include "Wizard.h"
DECLARE_GADGET(Gadget)
void Gadget::Run() {}
const char* text = "Wizard::Change";
void Show(QWidget& w) { w.show(); }
""",
    # A name written wrongly, after a fenced block, and the right ones.
    "README.md": """# Tree

```sh
make
```

- `Frame::Change`, `ui::Frame::kLimit`, `Gadget::Run`, `QWidget::show`
- `Wizard::Change`
""",
}
for name, text in files.items():
    with open(os.path.join(tree, name), "w", encoding="utf-8") as f:
        f.write(text)

run = subprocess.run([sys.executable, checker, tree], capture_output=True, text=True)
print(run.stdout, end="")
expected = ["README.md:8: `Wizard::Change`: `Change` is no member of `Wizard`",
            "1 documents read, 1 names not found or claims not held"]
if run.returncode != 1 or run.stdout.splitlines() != expected:
    print("FAIL: expected exit code 1 and:\n" + "\n".join(expected), file=sys.stderr)
    sys.exit(1)
print("the wrong member was found, the right ones passed")
