#!/usr/bin/env python3
"""Writes the 3D-layer project fixtures of tests/data/kvl3d (standard library only).

box_light.kvl holds a 64x64 project with one 3D layer: a turned box and a directional light,
records in the typed text notation. box_v2.kvl holds the same scene in the version-2 form (plain
texts and JSON objects, the box at its old double size with half the basis), which loads as the
same scene. Run from anywhere: python3 tests/data/kvl3d/write_kvl3d.py.
"""
import json
import math
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def rot_yx(y, x):
    """Basis rows of Ry(y) * Rx(x)."""
    cy, sy, cx, sx = math.cos(y), math.sin(y), math.cos(x), math.sin(x)
    return [[cy, sy * sx, sy * cx], [0.0, cx, -sx], [-sy, cy * sx, cy * cx]]


def f32(v):
    """The value as the float the program keeps, written shortest."""
    import struct
    return struct.unpack("f", struct.pack("f", v))[0]


def num(v):
    return repr(f32(v)).rstrip("0").rstrip(".") if "." in repr(f32(v)) else repr(f32(v))


BOX = [[f32(v) for v in row] for row in rot_yx(0.6, 0.45)]
LIGHT = [[f32(v) for v in row] for row in rot_yx(-0.5, -0.7)]
LIGHT_ORIGIN = [-2.5, 0.0, 0.0]


def transform_text(rows, origin):
    values = [v for row in rows for v in row] + list(origin)
    return "Transform3D(" + ", ".join(repr(float(v)) for v in values) + ")"


def old_transform(rows, origin):
    values = [v for row in rows for v in row]
    return ", ".join(repr(float(v)) for v in values) + " - " + ", ".join(repr(float(v)) for v in origin)


def document(version, scene, objects):
    return {
        "kvl_version": version,
        "size_x": 64,
        "size_y": 64,
        "fps": 6.0,
        "layers": [{"name": "Scene", "type": 2, "visible": True, "locked": False, "opacity": 1.0}],
        "frames": [{"duration": 1.0, "cels": [{"opacity": 1.0, "scene_properties": scene,
                                                "object_properties": objects}]}],
    }


def write(name, doc):
    with zipfile.ZipFile(os.path.join(HERE, name), "w", zipfile.ZIP_STORED) as z:
        z.writestr("mimetype", "application/x-kavlen")
        z.writestr("data.json", json.dumps(doc, indent=1))


def main():
    scene_v1 = {
        "camera_transform": "Transform3D(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 3.0)",
        "camera_projection": "0",
        "camera_fov": "70.0",
        "camera_size": "1.0",
        "ambient_light_color": "Color(0.1, 0.1, 0.15, 1)",
        "ambient_light_energy": "1.0",
    }
    box = ('{"id": 0, "type": 0, "transform": %s, "visible": true, "file_path": "", '
           '"mesh_size": Vector3(1, 1, 1)}' % transform_text(BOX, [0.0, 0.0, 0.0]))
    light = ('{"id": 1, "type": 8, "transform": %s, "visible": true, "file_path": "", '
             '"light_color": Color(1, 0.9, 0.8, 1), "light_energy": 1.0, "light_negative": false, '
             '"shadow_enabled": false}' % transform_text(LIGHT, LIGHT_ORIGIN))
    write("box_light.kvl", document(5, scene_v1, {"0": box, "1": light}))

    scene_v2 = {
        "camera_transform": "1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 3",
        "camera_projection": 0,
        "camera_fov": 70,
        "camera_size": 1,
        "ambient_light_color": "0.1, 0.1, 0.15, 1",
        "ambient_light_energy": 1,
    }
    half = [[v / 2 for v in row] for row in BOX]
    box2 = {"id": 0, "type": 0, "transform": old_transform(half, [0.0, 0.0, 0.0]), "visible": True,
            "file_path": "", "mesh_size": "(2, 2, 2)"}
    light2 = {"id": 1, "type": 8, "transform": old_transform(LIGHT, LIGHT_ORIGIN), "visible": True,
              "file_path": "", "light_color": "1, 0.9, 0.8, 1", "light_energy": 1, "light_negative": False,
              "shadow_enabled": False}
    write("box_v2.kvl", document(2, scene_v2, {"0": box2, "1": light2}))


if __name__ == "__main__":
    main()
