"""The PEP 517 backend that makes the tessora wheel (see pyproject.toml).

It takes three settings (-C on the command line of PyPA build):
  version   the library's version, as CMake's project() gives it
  library   the built library to ship beside the module
  platform  the wheel's platform tag: linux_x86_64 (auditwheel then gives
            it its manylinux tag), win32 or win_amd64

The wheel is the same file every time for the same inputs: its members are
written in a fixed order, each with the time of SOURCE_DATE_EPOCH (or 1980,
the earliest a zip can hold) and fixed permissions, so that two releases
built apart can be compared byte for byte.
"""

import base64
import hashlib
import os
import tomllib
import zipfile
from pathlib import Path

_HERE = Path(__file__).resolve().parent
_ROOT = _HERE.parents[1]
_PLATFORMS = ("linux_x86_64", "win32", "win_amd64")
_EARLIEST_ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def _project():
    with open(_HERE / "pyproject.toml", "rb") as stream:
        return tomllib.load(stream)["project"]


def _setting(config_settings, name):
    value = (config_settings or {}).get(name)
    if not value:
        raise ValueError("the tessora wheel needs -C %s=..." % name)
    return value


def _metadata(project, version):
    readme = (_HERE / project["readme"]).read_text(encoding="utf-8")
    lines = [
        "Metadata-Version: 2.1",
        "Name: " + project["name"],
        "Version: " + version,
        "Summary: " + project["description"],
        "License: " + project["license"],
        "Requires-Python: " + project["requires-python"],
    ]
    lines += ["Classifier: " + classifier for classifier in project["classifiers"]]
    lines.append("Description-Content-Type: text/markdown")
    return ("\n".join(lines) + "\n\n" + readme).encode("utf-8")


def _zip_time():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch:
        return _EARLIEST_ZIP_TIME
    import time
    return max(_EARLIEST_ZIP_TIME, time.gmtime(int(epoch))[:6])


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
    return "%s,sha256=%s,%d\n" % (name, digest, len(data))


def _members(config_settings):
    """(name in the wheel, bytes, executable) for every member, RECORD last."""
    project = _project()
    version = _setting(config_settings, "version")
    library = Path(_setting(config_settings, "library"))
    platform = _setting(config_settings, "platform")
    if platform not in _PLATFORMS:
        raise ValueError("platform must be one of %s, not %r" % (", ".join(_PLATFORMS), platform))
    package = _HERE / "tessora"
    members = [
        ("tessora/__init__.py", (_ROOT / "hosts" / "tessora.py").read_bytes(), False),
        ("tessora/__main__.py", (package / "__main__.py").read_bytes(), False),
        ("tessora/py.typed", (package / "py.typed").read_bytes(), False),
        ("tessora/" + library.name, library.read_bytes(), True),
    ]
    info = "%s-%s.dist-info/" % (project["name"], version)
    wheel = "Wheel-Version: 1.0\nGenerator: tessora_wheel\nRoot-Is-Purelib: false\nTag: py3-none-%s\n" % platform
    license_file = _HERE / project["license-files"][0]
    members += [
        (info + "LICENSE", license_file.read_bytes(), False),
        (info + "METADATA", _metadata(project, version), False),
        (info + "WHEEL", wheel.encode("ascii"), False),
    ]
    record = "".join(_record_line(name, data) for name, data, _ in members) + info + "RECORD,,\n"
    members.append((info + "RECORD", record.encode("utf-8"), False))
    name = "%s-%s-py3-none-%s.whl" % (project["name"], version, platform)
    return name, members


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    name, members = _members(config_settings)
    when = _zip_time()
    with zipfile.ZipFile(os.path.join(wheel_directory, name), "w") as wheel:
        for member, data, executable in members:
            entry = zipfile.ZipInfo(member, when)
            entry.create_system = 3
            entry.external_attr = (0o100755 if executable else 0o100644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(entry, data, compresslevel=9)
    return name
