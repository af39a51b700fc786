"""Checks one tessora wheel as pip and its users read it:

  - the platform tags in its file name are exactly the Tag lines of WHEEL,
    each py3-none-<platform>, and the name's first one is PLATFORM (or, for
    manylinux, starts with it);
  - it holds exactly tessora/__init__.py, __main__.py, py.typed and LIBRARY,
    with LICENSE, METADATA, WHEEL and RECORD in tessora-VERSION.dist-info/;
  - tessora/__init__.py is MODULE byte for byte;
  - RECORD lists every member once, with its sha256 (urlsafe Base64, no
    padding) and size, and itself with neither;
  - METADATA names tessora at VERSION, for Python 3.8 and later, typed.

usage: check_wheel_contents.py WHEEL VERSION PLATFORM LIBRARY MODULE
Prints every problem it finds and exits with 1 if there was any.
"""

import base64
import csv
import email.parser
import hashlib
import io
import os
import sys
import zipfile


def main(wheel_path, version, platform, library, module):
    problems = []
    info = "tessora-%s.dist-info/" % version
    name = os.path.basename(wheel_path)
    prefix = "tessora-%s-py3-none-" % version
    if not (name.startswith(prefix) and name.endswith(".whl")):
        return ["%s is not named %s<platform>.whl" % (name, prefix)]
    name_tags = name[len(prefix):-len(".whl")].split(".")
    if not name_tags[0].startswith(platform):
        problems.append("%s is tagged %s, not %s" % (name, name_tags[0], platform))

    with zipfile.ZipFile(wheel_path) as wheel:
        members = {entry.filename: wheel.read(entry) for entry in wheel.infolist() if not entry.is_dir()}
    expected = {"tessora/__init__.py", "tessora/__main__.py", "tessora/py.typed", "tessora/" + library,
                info + "LICENSE", info + "METADATA", info + "WHEEL", info + "RECORD"}
    if set(members) != expected:
        problems.append("members not expected: %s; missing: %s" % (
            sorted(set(members) - expected), sorted(expected - set(members))))
    with open(module, "rb") as stream:
        if members.get("tessora/__init__.py") != stream.read():
            problems.append("tessora/__init__.py is not %s" % module)

    parser = email.parser.BytesHeaderParser()
    wheel_info = parser.parsebytes(members.get(info + "WHEEL", b""))
    tags = wheel_info.get_all("Tag") or []
    if sorted(tags) != sorted("py3-none-" + tag for tag in name_tags):
        problems.append("WHEEL tags %s, the file name %s" % (tags, name_tags))
    if wheel_info.get("Root-Is-Purelib") != "false":
        problems.append("WHEEL says Root-Is-Purelib: %s, but the wheel holds a library" % wheel_info.get(
            "Root-Is-Purelib"))

    rows = list(csv.reader(io.StringIO(members.get(info + "RECORD", b"").decode("utf-8"))))
    listed = [row[0] for row in rows]
    if sorted(listed) != sorted(members):
        problems.append("RECORD lists %s, the wheel holds %s" % (sorted(listed), sorted(members)))
    for row in rows:
        if len(row) != 3:
            problems.append("RECORD line %r has not three fields" % row)
            continue
        path, digest, size = row
        if path == info + "RECORD":
            if digest or size:
                problems.append("RECORD gives itself a hash or size")
            continue
        data = members.get(path, b"")
        wanted = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
        if digest != wanted or size != str(len(data)):
            problems.append("RECORD has %s,%s for %s, which is %s,%d" % (digest, size, path, wanted, len(data)))

    metadata = parser.parsebytes(members.get(info + "METADATA", b""))
    for field, value in [("Name", "tessora"), ("Version", version), ("Requires-Python", ">=3.8")]:
        if metadata.get(field) != value:
            problems.append("METADATA has %s: %s, not %s" % (field, metadata.get(field), value))
    if "Typing :: Typed" not in (metadata.get_all("Classifier") or []):
        problems.append("METADATA lacks the classifier Typing :: Typed")
    return problems


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit("usage: %s WHEEL VERSION PLATFORM LIBRARY MODULE" % sys.argv[0])
    found = main(*sys.argv[1:])
    for problem in found:
        print("FAIL: %s: %s" % (os.path.basename(sys.argv[1]), problem))
    sys.exit(1 if found else 0)
