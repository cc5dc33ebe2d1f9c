#!/usr/bin/env python3
"""The layer check on a small tree of its own: a clean tree passes, and each kind of fault
planted in it is reported."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# The planted Qt headers, spelled in pieces so that this file shows no include of its own.
QT_WIDGET = '<' + 'Q' + 'Widget>'
QT_STRING = '<' + 'Q' + 'String>'
QT_BYTES = '<' + 'Qt' + 'Core/' + 'Q' + 'ByteArray>'
QT_STRING_ROUNDABOUT = '<' + 'Qt' + 'Core/../' + 'Qt' + 'Core/' + 'Q' + 'String>'

ORDER = """# Layers
```layers
platform/win
platform/wqc          # beside win's users
core/text core/base   # one layer
shell
app
```
```beside
tests: app testkit
testkit: core/base
fuzz: app testkit
```
"""

CLEAN = {
    'docs/architecture.md': ORDER,
    'platform/win/base/String.h': '#pragma once\n',
    'platform/win/user/qt/Window.cpp': '#include ' + QT_WIDGET + '\n#include "platform/win/base/String.h"\n',
    'platform/wqc/Buffer.h': '#include "platform/win/base/String.h"\n',
    # A qt/ header may be included from outside qt/ while it includes no Qt itself.
    'platform/wqc/qt/Host.h': '#include <vector>\n',
    'platform/wqc/Buffer.cpp': '#include "platform/wqc/Buffer.h"\n#include "qt/Host.h"\n',
    # Two qt/ headers that include each other; Qt is reached through either.
    'platform/win/user/qt/WinCore.h': '#include "WinWidget.h"\n#include ' + QT_WIDGET + '\n',
    'platform/win/user/qt/WinWidget.h': '#include "platform/win/user/qt/WinCore.h"\n',
    'core/text/Text.h': '#include "core/base/Base.h"\n#include "platform/wqc/Buffer.h"\n',
    'core/base/Base.h': '#include "core/text/Text.h"\n#include <vector>\n',
    'shell/Frame.cpp': '#include "core/base/Base.h"\n#include "shell/Frame.h"\n',
    'shell/Frame.h': '#pragma once\n',
    'shell/CMakeLists.txt': 'pelvar_library(pelvar_shell)  # not ../app/main.cpp\n'
                            'target_sources(pelvar_shell PRIVATE Frame.cpp\n'
                            '  ${CMAKE_CURRENT_SOURCE_DIR}/./Frame.cpp ${PROJECT_SOURCE_DIR}/shell/Frame.cpp\n'
                            '  ${CMAKE_CURRENT_BINARY_DIR}/moc.cpp)\n',
    'app/main.cpp': '#include "shell/Frame.h"\n',
    'testkit/Server.h': '#include "core/base/Base.h"\n',
    'tests/shell/FrameTest.cpp': '#include "app/main.cpp"\n#include "testkit/Server.h"\n',
    'fuzz/target.cpp': '#include "testkit/Server.h"\n#include "shell/Frame.h"\n',
    'fuzz/CMakeLists.txt': 'add_executable(f target.cpp ${PROJECT_SOURCE_DIR}/fuzz/target.cpp)\n',
}

# (file, text added to it, words the fault's line must hold)
PLANTED = [
    ('core/base/Base.h', '#include "shell/Frame.h"\n', 'shell lies above core/base'),
    ('platform/win/base/String.h', '#include "platform/wqc/Buffer.h"\n', 'platform/wqc lies above'),
    ('shell/Frame.cpp', '#include ' + QT_STRING + '\n', 'Qt ' + QT_STRING + ' outside'),
    ('core/text/Text.h', '#include ' + QT_BYTES + '\n', 'Qt ' + QT_BYTES),
    ('fuzz/target.cpp', '#include "tests/shell/FrameTest.cpp"\n', 'fuzz may not include tests'),
    ('testkit/Server.h', '#include "shell/Frame.h"\n', 'testkit may not include shell'),
    ('shell/Frame.h', '#include "testkit/Server.h"\n', 'beside the program'),
    ('fuzz/CMakeLists.txt', 'target_sources(f PRIVATE ${PROJECT_SOURCE_DIR}/shell/Frame.cpp)\n',
     'compiles shell/Frame.cpp'),
    ('stray/Lost.cpp', '', 'in no folder'),
    # The same faults in other spellings: every include and listed source is normalised first.
    ('core/base/Base.h', '#include <shell/Frame.h>\n', 'shell lies above core/base'),
    ('core/text/Text.h', '#include "../../shell/Frame.h"\n', 'shell lies above core/text'),
    ('core/base/Base.h', '#include "core/text/../../shell/Frame.h"\n', 'shell lies above'),
    ('core/base/Base.h', '#include "../../shell/Frame.h"\n', 'shell lies above core/base'),
    ('platform/wqc/Buffer.h', '#include "../win/../wqc/../../shell/Frame.h"\n', 'shell lies above'),
    ('shell/Frame.cpp', '#include "platform/win/user/qt/WinWidget.h"\n', 'reaches Qt ' + QT_WIDGET),
    ('shell/Frame.h', '#include "../platform/win/user/qt/WinCore.h"\n', 'reaches Qt'),
    ('shell/Frame.cpp', '#include ' + QT_STRING_ROUNDABOUT + '\n', 'Qt <'),
    ('shell/CMakeLists.txt', 'target_sources(pelvar_shell PRIVATE ../app/main.cpp)\n',
     'compiles app/main.cpp'),
    ('shell/CMakeLists.txt', 'set(S ${CMAKE_CURRENT_SOURCE_DIR}/../app/main.cpp)\n',
     'compiles app/main.cpp'),
    ('shell/CMakeLists.txt', 'set(S "${PROJECT_SOURCE_DIR}/shell/../app/main.cpp")\n',
     'compiles app/main.cpp'),
    ('shell/CMakeLists.txt', 'foreach(n a b)\n  list(APPEND S ../app/${n}.cpp)\nendforeach()\n',
     'a source outside its folder'),
]


class LayerCheck(unittest.TestCase):
    def make(self, extra=None):
        holder = tempfile.TemporaryDirectory()
        self.addCleanup(holder.cleanup)
        root = holder.name
        files = dict(CLEAN)
        if extra:
            path, text = extra
            files[path] = files.get(path, '') + text
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        return root

    def test_clean_tree_passes(self):
        self.assertEqual(check_layers.check(self.make()), [])

    def test_each_planted_fault_is_reported(self):
        for path, text, words in PLANTED:
            with self.subTest(path=path, words=words):
                faults = check_layers.check(self.make((path, text)))
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(path, faults[0])
                self.assertIn(words, faults[0])


if __name__ == '__main__':
    unittest.main()
