#!/usr/bin/env python3
"""Writes the mannequin characters: rig templates, landing figures, animation clips and graphs.

    python3 tools/generate_content.py

Everything the game loads stays plain JSON; this script only keeps the four builds and their
poses consistent (feet planted in the crouch, the air poses centred on the root, the
landing figure's hips where the flying figure's hips are). Run it after changing a build,
an outfit or a pose, and commit what it writes.
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "assets"))

# The root stands this high above the soles for every build: the spawn points, the feet
# trigger and the pivot of the lean and the spin all hang on it.
ROOT_HEIGHT = 0.75
P = "mixamorig:"

# ---------------------------------------------------------------- maths (engine conventions)
# Quaternions (x, y, z, w); Euler degrees applied Z, then X, then Y: q = Ry * Rx * Rz.


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def axis_angle(axis, deg):
    h = math.radians(deg) / 2
    s = math.sin(h)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))


def euler(x, y, z):
    return qmul(qmul(axis_angle((0, 1, 0), y), axis_angle((1, 0, 0), x)), axis_angle((0, 0, 1), z))


def rotate(q, v):
    qv = (q[0], q[1], q[2])
    t = cross(qv, v)
    t = (2 * t[0], 2 * t[1], 2 * t[2])
    c = cross(qv, t)
    return (v[0] + q[3] * t[0] + c[0], v[1] + q[3] * t[1] + c[1], v[2] + q[3] * t[2] + c[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def length(a):
    return math.sqrt(a[0] ** 2 + a[1] ** 2 + a[2] ** 2)


def r(v, n=4):
    return round(v + 0.0, n)


# ---------------------------------------------------------------- builds


class Build:
    def __init__(self, name, scale, thick, shoulders=1.0):
        self.name = name
        s = scale
        self.thick = thick
        self.ankle = 0.08 * s
        self.shin = 0.42 * s
        self.thigh = 0.42 * s
        self.hip_drop = 0.03 * s          # hip joints below the hips bone
        self.hip_width = 0.09 * s * (0.9 + 0.1 * thick)
        self.hips_height = self.ankle + self.shin + self.thigh + self.hip_drop
        self.spine = 0.10 * s             # hips bone to spine bone
        self.spine_len = 0.16 * s         # spine bone to chest bone
        self.chest_len = 0.26 * s         # chest bone to the neck
        self.head_len = 0.26 * s          # neck to the top of the head
        self.shoulder_up = 0.22 * s
        self.shoulder_x = 0.20 * s * shoulders * (0.92 + 0.08 * thick)
        self.upper_arm = 0.28 * s
        self.fore_arm = 0.25 * s
        self.hand = 0.08 * s
        self.foot_len = 0.24 * s
        self.height = self.hips_height + self.spine + self.spine_len + self.chest_len + self.head_len


BUILDS = {
    "standard": Build("standard", 1.0, 1.0),
    "tall": Build("tall", 1.08, 0.85, 0.97),
    "stocky": Build("stocky", 0.95, 1.3, 1.08),
    "small": Build("small", 0.9, 0.95),
}

# ---------------------------------------------------------------- skeleton
# name, parent, local offset (function of the build), kind
# Limbs hang along -Y, the spine and head point along +Y; every bone starts with no turn.


def skeleton(b):
    return [
        ("Hips", None, (0, b.hips_height - ROOT_HEIGHT, 0)),
        ("Spine", "Hips", (0, b.spine, 0)),
        ("Spine1", "Spine", (0, b.spine_len, 0)),
        ("Head", "Spine1", (0, b.chest_len, 0)),
        ("LeftArm", "Spine1", (-b.shoulder_x, b.shoulder_up, 0)),
        ("LeftForeArm", "LeftArm", (0, -b.upper_arm, 0)),
        ("RightArm", "Spine1", (b.shoulder_x, b.shoulder_up, 0)),
        ("RightForeArm", "RightArm", (0, -b.upper_arm, 0)),
        ("LeftUpLeg", "Hips", (-b.hip_width, -b.hip_drop, 0)),
        ("LeftLeg", "LeftUpLeg", (0, -b.thigh, 0)),
        ("LeftFoot", "LeftLeg", (0, -b.shin, 0)),
        ("RightUpLeg", "Hips", (b.hip_width, -b.hip_drop, 0)),
        ("RightLeg", "RightUpLeg", (0, -b.thigh, 0)),
        ("RightFoot", "RightLeg", (0, -b.shin, 0)),
    ]


def fk(b, pose):
    """World (root-space) position and rotation of every bone for a pose."""
    bones = skeleton(b)
    out = {}
    for name, parent, offset in bones:
        rot = pose.get(name, (0, 0, 0))
        local_q = euler(*rot)
        if parent is None:
            pos = pose.get("_hips", offset)
            out[name] = (pos, local_q)
        else:
            ppos, pq = out[parent]
            out[name] = (add(ppos, rotate(pq, offset)), qmul(pq, local_q))
    return out


def point(b, world, bone, local):
    pos, q = world[bone]
    return add(pos, rotate(q, local))


# ---------------------------------------------------------------- poses
# Every limb turns about X only (the ragdoll's hinges); positive X tips a bone's +Z down,
# so a hanging limb swings back with +X and forward with -X; the spine bends forward with +X.


def leg_ik(b, hips_pos, hips_pitch, ankle_target, side):
    """Thigh, knee and foot angles (degrees) that put the ankle on ankle_target, foot flat."""
    hx = -b.hip_width if side == "Left" else b.hip_width
    hip = add(hips_pos, rotate(euler(hips_pitch, 0, 0), (hx, -b.hip_drop, 0)))
    dy = ankle_target[1] - hip[1]
    dz = ankle_target[2] - hip[2]
    dist = math.hypot(dy, dz)
    l1, l2 = b.thigh, b.shin
    dist = min(dist, l1 + l2 - 1e-4)
    # Direction angle of the hip->ankle vector, in the same sense as a hanging bone's X turn.
    phi = math.atan2(-dz, -dy)
    beta = math.acos(max(-1, min(1, (l1 * l1 + dist * dist - l2 * l2) / (2 * l1 * dist))))
    a1 = phi - beta                   # thigh forward: knee in front
    knee = (0, hip[1] - l1 * math.cos(a1), hip[2] - l1 * math.sin(a1))
    a2 = math.atan2(-(ankle_target[2] - knee[2]), -(ankle_target[1] - knee[1]))
    thigh = math.degrees(a1) - hips_pitch
    knee_angle = math.degrees(a2 - a1)
    foot = -math.degrees(a2)
    return thigh, knee_angle, foot


def planted(b, hips_drop, hips_back, hips_pitch, upper):
    """A pose with both feet flat where they stand, hips lowered by hips_drop."""
    stand_y = b.hips_height - ROOT_HEIGHT
    hips_pos = (0, stand_y - hips_drop, -hips_back)
    ankle_y = b.ankle - ROOT_HEIGHT
    pose = dict(upper)
    pose["_hips"] = hips_pos
    pose["Hips"] = (hips_pitch, 0, 0)
    for side in ("Left", "Right"):
        hx = -b.hip_width if side == "Left" else b.hip_width
        thigh, knee, foot = leg_ik(b, hips_pos, hips_pitch, (hx, ankle_y, 0), side)
        pose[side + "UpLeg"] = (thigh, 0, 0)
        pose[side + "Leg"] = (knee, 0, 0)
        pose[side + "Foot"] = (foot, 0, 0)
    return pose


def arms(left, left_elbow, right=None, right_elbow=None):
    right = left if right is None else right
    right_elbow = left_elbow if right_elbow is None else right_elbow
    return {"LeftArm": (left, 0, 0), "LeftForeArm": (left_elbow, 0, 0),
            "RightArm": (right, 0, 0), "RightForeArm": (right_elbow, 0, 0)}


def body(spine, chest, head):
    return {"Spine": (spine, 0, 0), "Spine1": (chest, 0, 0), "Head": (head, 0, 0)}


def legs(left_thigh, left_knee, left_foot, right_thigh=None, right_knee=None, right_foot=None):
    right_thigh = left_thigh if right_thigh is None else right_thigh
    right_knee = left_knee if right_knee is None else right_knee
    right_foot = left_foot if right_foot is None else right_foot
    return {"LeftUpLeg": (left_thigh, 0, 0), "LeftLeg": (left_knee, 0, 0), "LeftFoot": (left_foot, 0, 0),
            "RightUpLeg": (right_thigh, 0, 0), "RightLeg": (right_knee, 0, 0), "RightFoot": (right_foot, 0, 0)}


def merge(*parts):
    out = {}
    for p in parts:
        out.update(p)
    return out


# Hips drop (metres) and leg shape of the landing: the open air pose bends the legs the same
# way, so the landing figure's feet meet the ground where the flying figure's feet were.
LAND_THIGH, LAND_KNEE, LAND_FOOT = -32, 52, -20
LAND_HIPS_PITCH = 8


def land_legs():
    return legs(LAND_THIGH, LAND_KNEE, LAND_FOOT)


def hips_over_soles(b, hips_pitch, thigh, knee, foot):
    """Height of the hips bone above the lowest point of the soles for a leg shape."""
    pose = merge({"_hips": (0, 0, 0), "Hips": (hips_pitch, 0, 0)}, legs(thigh, knee, foot))
    w = fk(b, pose)
    lowest = min(point(b, w, "LeftFoot", (0, -b.ankle, z))[1] for z in (-0.05 * b.foot_len / 0.24, b.foot_len * 0.8))
    return -lowest


def poses(b):
    stand_y = b.hips_height - ROOT_HEIGHT
    p = {}
    p["stand"] = merge({"_hips": (0, stand_y, 0), "Hips": (0, 0, 0)}, body(0, 0, 0), arms(-4, -10), legs(0, 2, -2))
    p["breathe"] = merge({"_hips": (0, stand_y - 0.005, 0), "Hips": (1, 0, 0)}, body(1, -3, 2), arms(-2, -14),
                         legs(-1, 4, -3))
    p["dip"] = planted(b, 0.10, 0.02, 8, merge(body(8, 6, -6), arms(30, -12)))
    p["crouch"] = planted(b, 0.33, 0.09, 22, merge(body(12, 10, -22), arms(48, -20)))
    p["extend"] = planted(b, 0.06, 0.02, 4, merge(body(0, -4, -10), arms(-115, -15)))
    p["takeoff"] = merge({"_hips": (0, stand_y + 0.04, 0), "Hips": (-2, 0, 0)}, body(-3, -6, -10),
                         arms(-165, -6), legs(2, 4, 40))
    land_h = hips_over_soles(b, LAND_HIPS_PITCH, LAND_THIGH, LAND_KNEE, LAND_FOOT)
    open_y = land_h - ROOT_HEIGHT
    p["open"] = merge({"_hips": (0, open_y, 0), "Hips": (LAND_HIPS_PITCH, 0, 0)}, body(6, 4, -8),
                      arms(-120, -25), land_legs())
    tricks = {
        "tuck": merge({"Hips": (10, 0, 0)}, body(22, 16, 18), arms(-62, -78), legs(-122, 138, 30)),
        "pike": merge({"Hips": (12, 0, 0)}, body(24, 14, 14), arms(-78, -6), legs(-98, 4, 40)),
        "layout": merge({"Hips": (-4, 0, 0)}, body(-12, -10, -14), arms(-172, -4), legs(8, 6, 42)),
        "stag": merge({"Hips": (0, 0, 0)}, body(-4, -6, -10), arms(-160, -10, -150, -24),
                      legs(-84, 84, 35, 38, 34, 40)),
    }
    for name, pose in tricks.items():
        pose["_hips"] = (0, 0, 0)
        w = fk(b, pose)
        centre = mass_centre(b, w)
        pose["_hips"] = (0, -centre[1] + 0.02, -centre[2])
        p[name] = pose
    p["later"] = merge(body(-18, -14, -26), arms(-100, -35, -80, -20))
    p["landing"] = merge({"_hips": (0, open_y, 0), "Hips": (LAND_HIPS_PITCH, 0, 0)},
                         body(16 - SPINE_TURN, 6, -12), arms(-78, -22), land_legs())
    return p


# The landing swap adds this much to the landing figure's spine X angle; the figure is
# authored bent back by it, so it stands leaning forward after the swap.
SPINE_TURN = 80

# ---------------------------------------------------------------- ragdoll, meshes, outfits

MASS = {"Hips": 10, "Spine": 8, "Spine1": 11, "Head": 5, "LeftArm": 2.2, "RightArm": 2.2, "LeftForeArm": 1.6,
        "RightForeArm": 1.6, "LeftUpLeg": 8, "RightUpLeg": 8, "LeftLeg": 3.6, "RightLeg": 3.6,
        "LeftFoot": 1.1, "RightFoot": 1.1}


def segment_centres(b):
    """Local centre of each bone's body, for the mass centre of a pose."""
    return {
        "Hips": (0, -0.01, 0), "Spine": (0, b.spine_len / 2, 0), "Spine1": (0, b.chest_len / 2, 0),
        "Head": (0, b.head_len * 0.55, 0.01),
        "LeftArm": (0, -b.upper_arm / 2, 0), "RightArm": (0, -b.upper_arm / 2, 0),
        "LeftForeArm": (0, -(b.fore_arm + b.hand) / 2, 0), "RightForeArm": (0, -(b.fore_arm + b.hand) / 2, 0),
        "LeftUpLeg": (0, -b.thigh / 2, 0), "RightUpLeg": (0, -b.thigh / 2, 0),
        "LeftLeg": (0, -b.shin / 2, 0), "RightLeg": (0, -b.shin / 2, 0),
        "LeftFoot": (0, -b.ankle / 2, b.foot_len * 0.3), "RightFoot": (0, -b.ankle / 2, b.foot_len * 0.3),
    }


def mass_centre(b, world):
    total = 0
    acc = (0, 0, 0)
    for bone, c in segment_centres(b).items():
        m = MASS[bone]
        p = point(b, world, bone, c)
        acc = add(acc, (p[0] * m, p[1] * m, p[2] * m))
        total += m
    return (acc[0] / total, acc[1] / total, acc[2] / total)


# Joints to the parent bone's body: hinges about X for the limbs (every pose turns them about
# X only), cone-twists for the spine and the neck. Limits in degrees, from the standing pose.
JOINTS = {
    "Spine": ("cone", 32, 32, 20),
    "Spine1": ("cone", 30, 30, 20),
    "Head": ("cone", 40, 40, 45),
    "LeftArm": ("hinge", -178, 70), "RightArm": ("hinge", -178, 70),
    "LeftForeArm": ("hinge", -150, 2), "RightForeArm": ("hinge", -150, 2),
    "LeftUpLeg": ("hinge", -135, 50), "RightUpLeg": ("hinge", -135, 50),
    "LeftLeg": ("hinge", -2, 150), "RightLeg": ("hinge", -2, 150),
    "LeftFoot": ("hinge", -40, 50), "RightFoot": ("hinge", -40, 50),
}


def rgb(hexstr):
    return hexstr


class Outfit:
    def __init__(self, name, build, skin, top, sleeve, bottom, leg, shoes, hair, accent, ponytail=False):
        self.name = name
        self.ponytail = ponytail
        self.build = BUILDS[build]
        self.skin, self.top, self.sleeve, self.bottom = skin, top, sleeve, bottom
        self.leg, self.shoes, self.hair, self.accent = leg, shoes, hair, accent


OUTFITS = [
    # Standard build: coral vest, navy shorts.
    Outfit("coral", "standard", skin="#e8b48f", top="#ef6f5e", sleeve="#e8b48f", bottom="#263a5e",
           leg="#e8b48f", shoes="#f4f1ea", hair="#3b2618", accent="#ffffff"),
    # Tall and slim: teal tracksuit, white stripes.
    Outfit("teal", "tall", skin="#c98e67", top="#1f9e9a", sleeve="#1f9e9a", bottom="#16706d",
           leg="#16706d", shoes="#2b2b2b", hair="#151515", accent="#f2f2f2"),
    # Stocky: mustard hoodie, charcoal trousers.
    Outfit("mustard", "stocky", skin="#8d5b3e", top="#e3b23c", sleeve="#e3b23c", bottom="#3c3f46",
           leg="#3c3f46", shoes="#c2412d", hair="#1d1410", accent="#5a4a1e"),
    # Small and light: violet leotard, white tights.
    Outfit("violet", "small", skin="#f1c9a5", top="#8257c9", sleeve="#f1c9a5", bottom="#8257c9",
           leg="#f4f0fb", shoes="#8257c9", hair="#d9a441", accent="#f7d54a", ponytail=True),
]


def meshes(b, o, bone):
    """(mesh, colour, offset, size) of the primitives drawn for a bone."""
    t = b.thick
    if bone == "Hips":
        return [("sphere", o.bottom, (0, -0.01, 0), (0.33 * t, 0.21, 0.22 * t))]
    if bone == "Spine":
        return [("sphere", o.top, (0, b.spine_len * 0.55, 0), (0.29 * t, b.spine_len * 1.5, 0.2 * t))]
    if bone == "Spine1":
        return [("sphere", o.top, (0, b.chest_len * 0.45, 0.005), (0.37 * t, b.chest_len * 1.1, 0.235 * t)),
                ("sphere", o.accent, (0, b.chest_len * 0.5, 0.02), (0.05, b.chest_len * 0.9, 0.235 * t + 0.012)),
                ("sphere", o.top, (-b.shoulder_x * 0.85, b.shoulder_up, 0), (0.13 * t, 0.12, 0.13 * t)),
                ("sphere", o.top, (b.shoulder_x * 0.85, b.shoulder_up, 0), (0.13 * t, 0.12, 0.13 * t))]
    if bone == "Head":
        return [("capsule", o.skin, (0, 0.04, 0), (0.09, 0.05, 0.09)),
                ("sphere", o.skin, (0, b.head_len * 0.6, 0.01), (0.21, 0.24, 0.22)),
                ("sphere", o.hair, (0, b.head_len * 0.7, -0.015), (0.215, 0.2, 0.22))]
    if bone in ("LeftArm", "RightArm"):
        return [("capsule", o.sleeve if o.sleeve != o.skin else o.top, (0, -b.upper_arm * 0.35, 0),
                 (0.11 * t, 0.09, 0.11 * t)),
                ("capsule", o.sleeve, (0, -b.upper_arm / 2, 0), (0.09 * t, b.upper_arm / 2 + 0.02, 0.09 * t))]
    if bone in ("LeftForeArm", "RightForeArm"):
        return [("capsule", o.sleeve, (0, -b.fore_arm / 2, 0), (0.08 * t, b.fore_arm / 2 + 0.01, 0.08 * t)),
                ("sphere", o.skin, (0, -b.fore_arm - 0.04, 0), (0.085, 0.11, 0.07))]
    if bone in ("LeftUpLeg", "RightUpLeg"):
        return [("capsule", o.bottom, (0, -b.thigh / 2, 0), (0.15 * t, b.thigh / 2 + 0.03, 0.15 * t))]
    if bone in ("LeftLeg", "RightLeg"):
        return [("capsule", o.leg, (0, -b.shin / 2, 0), (0.11 * t, b.shin / 2 + 0.02, 0.11 * t))]
    if bone in ("LeftFoot", "RightFoot"):
        return [("box", o.shoes, (0, -b.ankle * 0.55, b.foot_len * 0.3), (0.10 * t ** 0.5, b.ankle * 0.95,
                                                                           b.foot_len))]
    raise KeyError(bone)


def collider(b, bone):
    t = b.thick
    if bone == "Hips":
        return {"type": "BoxCollider", "center": v3((0, -0.02, 0)), "size": v3((0.28 * t, 0.15, 0.17 * t))}
    if bone == "Spine":
        return capsule((0, b.spine_len * 0.5, 0), 0.105 * t, b.spine_len + 0.1)
    if bone == "Spine1":
        return capsule((0, b.chest_len * 0.5, 0), 0.12 * t, b.chest_len + 0.06)
    if bone == "Head":
        return {"type": "SphereCollider", "center": v3((0, b.head_len * 0.6, 0.01)), "radius": 0.11}
    if bone in ("LeftArm", "RightArm"):
        return capsule((0, -b.upper_arm / 2, 0), 0.04 * t, b.upper_arm)
    if bone in ("LeftForeArm", "RightForeArm"):
        return capsule((0, -(b.fore_arm + b.hand) / 2, 0), 0.035 * t, b.fore_arm + b.hand)
    if bone in ("LeftUpLeg", "RightUpLeg"):
        return capsule((0, -b.thigh / 2, 0), 0.06 * t, b.thigh)
    if bone in ("LeftLeg", "RightLeg"):
        return capsule((0, -b.shin / 2, 0), 0.048 * t, b.shin)
    if bone in ("LeftFoot", "RightFoot"):
        return {"type": "BoxCollider", "center": v3((0, -b.ankle * 0.55, b.foot_len * 0.3)),
                "size": v3((0.08, b.ankle * 0.9, b.foot_len * 0.95)), "friction": 0.9}
    raise KeyError(bone)


def capsule(centre, radius, height):
    return {"type": "CapsuleCollider", "center": v3(centre), "radius": r(radius), "height": r(max(height, 2 * radius)),
            "direction": 1}


def v3(v):
    return [r(v[0]), r(v[1]), r(v[2])]


# ---------------------------------------------------------------- templates


def mesh_components(b, o, bone):
    out = []
    for mesh, colour, offset, size in meshes(b, o, bone):
        out.append({"type": "MeshRenderer", "mesh": mesh, "color": colour, "offset": v3(offset), "size": v3(size)})
    return out


def bone_entries(b, o, pose, physics):
    bones = skeleton(b)
    children = {}
    for name, parent, offset in bones:
        children.setdefault(parent, []).append((name, offset))

    def entry(name, offset):
        rot = pose.get(name, (0, 0, 0))
        pos = pose["_hips"] if name == "Hips" and "_hips" in pose else offset
        e = {"id": name, "name": P + name, "transform": {"position": v3(pos)}}
        if any(abs(a) > 1e-9 for a in rot):
            e["transform"]["rotation"] = [r(a, 3) for a in rot]
        comps = mesh_components(b, o, name)
        if physics:
            comps.append({"type": "Rigidbody", "id": "body" + name, "mass": MASS[name], "useGravity": False,
                          "angularDrag": 0.6, "drag": 0.05})
            comps.append(collider(b, name))
            if name in JOINTS:
                parent = next(p for n, p, _ in bones if n == name)
                j = JOINTS[name]
                if j[0] == "cone":
                    axis = [0, 1, 0]
                    comps.append({"type": "ConeTwistJoint", "connectedBody": "#body" + parent, "axis": axis,
                                  "swingSpan1": j[1], "swingSpan2": j[2], "twistSpan": j[3]})
                else:
                    comps.append({"type": "HingeJoint", "connectedBody": "#body" + parent, "axis": [1, 0, 0],
                                  "lowerLimit": j[1], "upperLimit": j[2]})
        e["components"] = comps
        kids = [entry(n, off) for n, off in children.get(name, [])]
        if kids:
            e["children"] = kids
        return e

    return [entry(n, off) for n, off in children[None]]


# How far the feet trigger reaches below the soles once airborne, metres. A trigger contact
# is reported a step after the overlap began (Bullet finds contacts before it moves), so at
# landing speeds of 8 to 11 m/s the trigger runs about one and a half steps ahead of the feet.
FEET_REACH = 0.28


def feet_trigger():
    # Standing, just above the soles, from a little behind the ankles to the toes, so neither
    # the lean nor the standing pose touches the floor; the animation lowers it in the air.
    bottom = -ROOT_HEIGHT + 0.01
    top = bottom + 0.34
    return {"center": [0, r((bottom + top) / 2), 0.07], "size": [0.34, r(top - bottom), 0.30]}


def body_capsule(b):
    # From mid-thigh to the top of the head: the body that must not hit the floor.
    bottom = b.ankle + b.shin + b.thigh * 0.45 - ROOT_HEIGHT
    top = b.height - ROOT_HEIGHT
    radius = 0.17 * (0.85 + 0.15 * b.thick)
    return {"center": [0, r((bottom + top) / 2), 0.0], "height": r(top - bottom), "radius": r(radius)}


# A ponytail swings on a spring (the game's body follower): its anchor rides on the back of
# the head, the tail itself is a child of the figure's root that the spring places each frame.
PONYTAIL_INTENSITY = 3


def ponytail_anchor(b):
    """Where the tail hangs from, in the head bone's space: the back of the hair, up high."""
    return (0, b.head_len * 0.72, -0.12)


def add_ponytail(o, bones, pose, root_children):
    """Hangs a ponytail on the head of `bones` (entries of bone_entries) posed as `pose`."""
    if not o.ponytail:
        return
    b = o.build

    def head(entries):
        for e in entries:
            if e["name"] == P + "Head":
                return e
            found = head(e.get("children", []))
            if found:
                return found
        return None

    head(bones).setdefault("children", []).append(
        {"id": "ponytailAnchor", "name": "Ponytail Anchor", "transform": {"position": v3(ponytail_anchor(b))}})
    start = point(b, fk(b, pose), "Head", ponytail_anchor(b))
    root_children.append({
        "id": "ponytail", "name": "Ponytail", "transform": {"position": v3(start)},
        "components": [
            {"type": "MeshRenderer", "mesh": "sphere", "color": o.accent, "offset": [0, 0, 0],
             "size": [0.07, 0.06, 0.07]},
            {"type": "MeshRenderer", "mesh": "capsule", "color": o.hair, "offset": [0, -0.1, -0.01],
             "size": [0.075, 0.1, 0.075]},
            {"type": "body", "tiltTransform": "#ponytail", "followerTransform": "#ponytail",
             "anchorTransform": "#ponytailAnchor", "intensity": PONYTAIL_INTENSITY}]})


def character_template(o):
    b = o.build
    pose = poses(b)["stand"]
    trigger = feet_trigger()
    cap = body_capsule(b)
    bones = bone_entries(b, o, pose, True)
    extras = []
    add_ponytail(o, bones, pose, extras)
    return {"objects": [{
        "name": "Mannequin " + o.name.capitalize(), "tag": "Player",
        "components": [
            {"type": "Rigidbody", "id": "mainBody", "mass": 1, "useGravity": False, "isKinematic": True,
             "angularDrag": 0.05},
            {"type": "Animator", "graph": "animation/mannequin-%s.json" % b.name},
            {"type": "PlayerController", "jumpStrength": JUMP_STRENGTH, "capsuleCollider": "#capsule",
             "keptCollider": "#feet"},
        ],
        "children": bones + extras + [
            {"name": "Body", "components": [
                {"type": "CapsuleCollider", "id": "capsule", "center": cap["center"], "radius": cap["radius"],
                 "height": cap["height"], "direction": 1},
                {"type": "BodyController"}]},
            # Its own body, driven by the animation (the trigger moves with the pose) and frozen
            # when the character goes limp.
            {"name": "Feet", "components": [
                {"type": "Rigidbody", "mass": 0.5, "useGravity": False, "freezePositionX": True,
                 "freezePositionY": True, "freezePositionZ": True, "freezeRotationX": True,
                 "freezeRotationY": True, "freezeRotationZ": True},
                {"type": "BoxCollider", "id": "feet", "isTrigger": True, "center": trigger["center"],
                 "size": trigger["size"]},
                {"type": "FootController", "playerBody": "#mainBody"}]},
        ],
    }]}


def landing_template(o):
    b = o.build
    pose = poses(b)["landing"]
    bones = bone_entries(b, o, pose, False)
    extras = []
    # The tail starts where the head is once the swap has turned the spine.
    add_ponytail(o, bones, dict(pose, Spine=(pose["Spine"][0] + SPINE_TURN, 0, 0)), extras)
    return {"objects": [{
        "name": "Landing " + o.name.capitalize(),
        # Switched off by the landing swap before it ever poses; it holds the pose the figure
        # shows after the swap, should anything switch it on again.
        "components": [{"type": "Animator", "graph": "animation/landing-%s.json" % b.name}],
        "children": bones + extras,
    }]}


# ---------------------------------------------------------------- trick previews
# The trick chooser has one mannequin per trick, held in the trick's air pose by its own
# graph; the game turns the selected one (RotateTriksManeken), the graph never turns it.
PREVIEW_OUTFIT = 0  # the first character, as on the trick pictures


def preview_template(o):
    b = o.build
    return {"objects": [{"name": "Preview " + o.name.capitalize(),
                         "children": bone_entries(b, o, poses(b)["stand"], False)}]}


# A preview not playing stands this far below its place, out of every view, so only the
# selected trick's mannequin shows; the switch is instant (a fade would fly it through the view).
PREVIEW_AWAY = 100  # metres


def preview_graph(b, trick):
    pose = poses(b)[trick]
    away = dict(pose, _hips=sub(pose["_hips"], (0, PREVIEW_AWAY, 0)))
    return {
        "parameters": [{"name": "TrickPlay", "type": "bool", "default": False},
                       {"name": "TrickNumber", "type": "int", "default": 0}],
        "layers": [{"name": "Base", "weight": 1, "defaultState": "Away",
                    "states": [{"name": "Away", "clip": clip([(0, away)], length=1, loop=True)},
                               {"name": "Pose", "clip": clip([(0, pose)], length=1, loop=True)}],
                    "transitions": [
                        {"from": "Away", "to": "Pose", "conditions": [{"parameter": "TrickPlay", "op": "if"}],
                         "duration": 0},
                        {"from": "Pose", "to": "Away", "conditions": [{"parameter": "TrickPlay", "op": "ifNot"}],
                         "duration": 0}]}]}


def write_previews():
    o = OUTFITS[PREVIEW_OUTFIT]
    write_json(os.path.join(ASSETS, "templates", "previews", "mannequin.json"), preview_template(o))
    for i, trick in enumerate(TRICKS):
        write_json(os.path.join(ASSETS, "animation", "previews", "trick-%d.json" % i), preview_graph(o.build, trick))


# Take-off impulse, N*s; the root body weighs 1 kg, so it is also the take-off speed in m/s.
JUMP_STRENGTH = 8

# ---------------------------------------------------------------- clips and graphs

BONE_ORDER = ["Hips", "Spine", "Spine1", "Head", "LeftArm", "LeftForeArm", "RightArm", "RightForeArm",
              "LeftUpLeg", "LeftLeg", "LeftFoot", "RightUpLeg", "RightLeg", "RightFoot"]
UPPER = ["Spine", "Spine1", "Head", "LeftArm", "LeftForeArm", "RightArm", "RightForeArm"]


def clip(keys, events=None, loop=False, bones=None, length=None, feet=None):
    """keys: list of (time, pose); feet: (time, metres below the standing place) of the trigger."""
    bones = bones or BONE_ORDER
    curves = []
    if feet is not None:
        curves.append({"bone": "Feet", "position": [[r(t, 3), 0, r(-d), 0] for t, d in feet]})
    for bone in bones:
        c = {"bone": P + bone, "rotation": [[r(t, 3)] + [r(a, 3) for a in pose.get(bone, (0, 0, 0))]
                                             for t, pose in keys]}
        if bone == "Hips":
            c["position"] = [[r(t, 3)] + v3(pose["_hips"]) for t, pose in keys]
        curves.append(c)
    out = {"length": r(length if length else keys[-1][0], 3), "loop": loop, "curves": curves}
    if events:
        out["events"] = [{"time": t, "name": n} for t, n in events]
    return out


# The jump answers at once: the crouch's bottom (where a held press pauses and starts to lean
# back) is reached 0.05 s in, so the lean begins within a tenth of a second of the press at
# 30 frames a second or more; a tap let go before it takes off at 0.12 s, within 0.15 s of
# the release.
STOP_AT = 0.05   # bottom of the crouch, seconds into the jump
TAKEOFF_AT = 0.12
IDLE_TO_JUMP = 0.04  # cross-fade, seconds: over before the pause freezes the animator
TRICKS = ["tuck", "pike", "layout", "stag"]


def write_json(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def write_animation(b):
    p = poses(b)
    base = "animation/%s" % b.name
    d = os.path.join(ASSETS, base)
    write_json(os.path.join(d, "idle.json"), clip([(0, p["stand"]), (1.3, p["breathe"]), (2.6, p["stand"])],
                                                  loop=True, feet=[(0, 0)]))
    # The feet reach down only once clear of the ground: a quick tap leaves it at 0.12 s, and
    # the body has had three physics steps to rise before the feet start down.
    write_json(os.path.join(d, "jump.json"), clip(
        [(0, p["stand"]), (STOP_AT, p["crouch"]), (0.09, p["extend"]), (0.14, p["takeoff"]), (0.3, p["open"])],
        events=[(STOP_AT, "StopJumpAnim"), (TAKEOFF_AT, "JumpAnim")],
        feet=[(0, 0), (TAKEOFF_AT + 0.06, 0), (0.3, FEET_REACH)]))
    write_json(os.path.join(d, "air-open.json"), clip([(0, p["open"])], length=1, loop=True,
                                                      feet=[(0, FEET_REACH)]))
    for trick in TRICKS:
        write_json(os.path.join(d, "air-%s.json" % trick), clip([(0, p[trick])], length=1, loop=True,
                                                                feet=[(0, FEET_REACH)]))
    write_json(os.path.join(d, "later.json"), clip([(0, p["later"])], bones=UPPER, length=1))
    landed = dict(p["landing"])
    landed["Spine"] = (landed["Spine"][0] + SPINE_TURN, 0, 0)
    write_json(os.path.join(d, "landing.json"), clip([(0, landed)], length=1, loop=True))
    write_json(os.path.join(ASSETS, "animation", "landing-%s.json" % b.name), {
        "parameters": [],
        "layers": [{"name": "Base", "weight": 1, "states": [{"name": "Land", "clip": base + "/landing.json"}],
                    "transitions": []}]})

    states = [{"name": "Idle", "clip": base + "/idle.json", "loop": True},
              {"name": "Jump", "clip": base + "/jump.json"}]
    transitions = [{"from": "Idle", "to": "Jump", "conditions": [{"parameter": "Jump"}], "duration": IDLE_TO_JUMP}]
    for i, trick in enumerate(TRICKS):
        name = "Air" + trick.capitalize()
        states.append({"name": name, "blend": {"parameter": "TrickMetr", "motions": [
            {"clip": base + "/air-open.json", "threshold": 0}, {"clip": base + "/air-%s.json" % trick, "threshold": 1}]}})
        transitions.append({"from": "Jump", "to": name, "exitTime": 1, "duration": 0.12,
                            "conditions": [{"parameter": "TrickNumber", "op": "equals", "value": i}]})
    # A trick number with no pose of its own flies the first one.
    transitions.append({"from": "Jump", "to": "Air" + TRICKS[0].capitalize(), "exitTime": 1, "duration": 0.12})
    graph = {
        "parameters": [{"name": "Jump", "type": "trigger"}, {"name": "Later", "type": "bool", "default": False},
                       {"name": "TrickNumber", "type": "int", "default": 0},
                       {"name": "TrickMetr", "type": "float", "default": 0}],
        "layers": [
            {"name": "Base", "weight": 1, "defaultState": "Idle", "states": states, "transitions": transitions},
            {"name": "Later", "weight": 1, "defaultState": "Empty", "states": [
                {"name": "Empty", "clip": {"length": 1, "loop": True, "curves": []}},
                {"name": "JumpLater", "clip": base + "/later.json"}],
             "transitions": [{"from": "Empty", "to": "JumpLater", "conditions": [{"parameter": "Later"}]}]},
        ],
    }
    write_json(os.path.join(ASSETS, "animation", "mannequin-%s.json" % b.name), graph)


def check(b):
    """Prints how well the poses keep their promises, for the author's eye."""
    p = poses(b)
    for name in ("stand", "crouch", "open", "landing"):
        w = fk(b, p[name] if name != "landing" else dict(p[name], Spine=(p[name]["Spine"][0] + SPINE_TURN, 0, 0)))
        soles = min(point(b, w, f, (0, -b.ankle, 0))[1] for f in ("LeftFoot", "RightFoot"))
        print("  %-8s soles at %+.3f (trigger bottom %+.3f)" % (name, soles, -ROOT_HEIGHT + 0.01))
    for trick in TRICKS:
        w = fk(b, p[trick])
        c = mass_centre(b, w)
        print("  %-8s mass centre %+.3f %+.3f, hips %s" % (trick, c[1], c[2], v3(p[trick]["_hips"])))
    for name in ("crouch", "dip", "extend", "landing"):
        legs_ = {k: v for k, v in p[name].items() if "Leg" in k or "Foot" in k}
        print("  %-8s legs %s" % (name, {k: round(v[0], 1) for k, v in legs_.items() if k.startswith("Left")}))


# ---------------------------------------------------------------- the world

# Camera framing, one per place (the follow itself is a hard one: the camera keeps the same
# offset from the character all round). Each place says how it is looked at, and the offset
# follows from it:
#   pitch, yaw  the camera's turn, degrees (yaw -180 looks back along the flight from in
#               front of the character, -90 from its right side)
#   fov         the vertical field of view, degrees
#   at          where the character (its root) sits on screen: 0..1 across from the left, 0..1
#               down from the top
#   size        the share of the screen's height a tucked figure (0.95 m) takes in flight
# They are chosen so that, on a 9:16 portrait screen, the start spot, the standing figure and
# the whole target show at the start between the flip counter at the top and the first-round
# guide at the bottom, without the figure hiding the target, while the flying figure stays
# large; from in front and a little to the side, steeper for higher places, so a long drop
# still fits.
TUCK = 0.95        # metres: a tucked figure's size
SCREEN_ASPECT = 9 / 16


def camera_basis(pitch, yaw):
    p, y = math.radians(pitch), math.radians(yaw)
    forward = (math.sin(y) * math.cos(p), -math.sin(p), math.cos(y) * math.cos(p))
    right = (math.cos(y), 0.0, -math.sin(y))
    up = cross(forward, right)
    if up[1] < 0:
        up = (-up[0], -up[1], -up[2])
    return forward, right, up


def framing(cam):
    """The follow offset (character minus camera) for a place's framing."""
    forward, right, up = camera_basis(cam["pitch"], cam["yaw"])
    t = math.tan(math.radians(cam["fov"]) / 2)
    distance = TUCK / (cam["size"] * 2 * t)
    sx, sy = cam["at"]
    x, y = (sx - 0.5) * 2 * t * SCREEN_ASPECT, (0.5 - sy) * 2 * t
    ray = tuple(forward[i] + right[i] * x + up[i] * y for i in range(3))
    n = length(ray)
    return [r(ray[i] / n * distance, 3) for i in range(3)]


def on_screen(cam, offset, point, aspect=SCREEN_ASPECT):
    """Where a point (relative to the character's root) lands: 0..1 across, 0..1 down; None behind."""
    forward, right, up = camera_basis(cam["pitch"], cam["yaw"])
    d = add(point, offset)  # from the camera, which stands at the root minus the offset
    z = sum(d[i] * forward[i] for i in range(3))
    if z <= 0.05:
        return None
    t = math.tan(math.radians(cam["fov"]) / 2)
    x = sum(d[i] * right[i] for i in range(3)) / (z * t * aspect)
    y = sum(d[i] * up[i] for i in range(3)) / (z * t)
    return (0.5 + x / 2, 0.5 - y / 2)


def framing_report(p):
    """How the place's framing keeps its promises, for the author's eye."""
    cam, h = p["camera"], p["height"]
    offset = framing(cam)
    root = (0, h + ROOT_HEIGHT, 0)
    rel = lambda q: sub(q, root)
    target = [on_screen(cam, offset, rel((x, y, -p["distance"] + z)))
              for x in (-p["width"] / 2, p["width"] / 2) for z in (-p["depth"] / 2, p["depth"] / 2) for y in (0, 0.3)]
    figure = [on_screen(cam, offset, rel((x, y, 0))) for x in (-0.3, 0.3) for y in (h, h + 1.8)]
    def span(pts):
        if any(q is None for q in pts):
            return "behind the camera"
        return "x %.2f-%.2f, y %.2f-%.2f" % (min(q[0] for q in pts), max(q[0] for q in pts),
                                             min(q[1] for q in pts), max(q[1] for q in pts))
    print("  %-9s camera %.1f m back; target %s; standing figure %s" % (
        p["name"], length(offset), span(target), span(figure)))


PLACE_SPACING = 150       # metres along Z between places


def box(name, pos, size, colour, tag=None, collider=True, shadow=True, extra=None, active=True, rot=None):
    e = {"name": name, "transform": {"position": v3(pos)}, "components": [
        {"type": "MeshRenderer", "mesh": "box", "color": colour, "size": v3(size), "castShadow": shadow}]}
    if rot:
        e["transform"]["rotation"] = list(rot)
    if collider:
        e["components"].append({"type": "BoxCollider", "size": v3(size)})
    if tag:
        e["tag"] = tag
    if not active:
        e["active"] = False
    if extra:
        e.update(extra)
    return e


def mesh(mesh_kind, colour, offset, size, shadow=True):
    return {"type": "MeshRenderer", "mesh": mesh_kind, "color": colour, "offset": v3(offset), "size": v3(size),
            "castShadow": shadow}


def cylinder_prop(name, pos, diameter, height, colour, tag="Prop", top=None):
    comps = [mesh("cylinder", colour, (0, height / 2, 0), (diameter, height, diameter)),
             {"type": "CapsuleCollider", "center": v3((0, height / 2, 0)), "radius": r(diameter / 2),
              "height": r(max(height, diameter)), "direction": 1}]
    if top:
        comps.insert(1, mesh("cylinder", top, (0, height + 0.01, 0), (diameter * 1.02, 0.02, diameter * 1.02)))
    e = {"name": name, "transform": {"position": v3(pos)}, "components": comps}
    if tag:
        e["tag"] = tag
    return e


def tree(name, pos, height, crown, colour="#4f9a55"):
    return {"name": name, "transform": {"position": v3(pos)}, "components": [
        mesh("cylinder", "#7a5636", (0, height / 2, 0), (0.28, height, 0.28)),
        mesh("sphere", colour, (0, height + crown * 0.3, 0), (crown, crown * 0.9, crown)),
        mesh("sphere", colour, (0.35 * crown, height - crown * 0.05, 0.1), (crown * 0.7, crown * 0.6, crown * 0.7))]}


def target(index, depth, width, thickness=0.3):
    # Tagged "Target", inactive until a round is placed here; a bullseye that reads at a glance.
    # A thick mat: the feet's trigger may sink a step's travel into it without reaching the
    # ground below, which would otherwise report in the same step.
    d = min(width, depth)
    top = thickness
    comps = [
        mesh("box", "#ffd23f", (0, thickness / 2, 0), (width, thickness, depth)),
        mesh("cylinder", "#e63946", (0, top + 0.004, 0), (d * 0.92, 0.008, d * 0.92), shadow=False),
        mesh("cylinder", "#ffffff", (0, top + 0.010, 0), (d * 0.66, 0.008, d * 0.66), shadow=False),
        mesh("cylinder", "#e63946", (0, top + 0.016, 0), (d * 0.40, 0.008, d * 0.40), shadow=False),
        mesh("cylinder", "#ffffff", (0, top + 0.022, 0), (d * 0.14, 0.008, d * 0.14), shadow=False),
        {"type": "BoxCollider", "center": [0, r(thickness / 2), 0], "size": v3((width, thickness, depth))},
        {"type": "TargetController", "pointA": "#targetNear%d" % index, "pointB": "#targetFar%d" % index},
    ]
    # Its near and far edges, marked for the debug view (--debug-draw).
    edges = [{"id": "target%s%d" % (which, index), "name": which + " Edge",
              "transform": {"position": [0, r(thickness), r(z)]}, "components": [debug_marker(MARK_TARGET)]}
             for which, z in (("Near", depth / 2), ("Far", -depth / 2))]
    return {"id": "target%d" % index, "name": "Target", "tag": "Target", "active": False, "components": comps,
            "children": edges}


# Colours of the debug view's markers: where a round starts, and the target's edges.
MARK_SPAWN = [0.2, 0.85, 0.35, 1]
MARK_TARGET = [0.95, 0.2, 0.45, 1]


def debug_marker(colour, radius=0.15):
    return {"type": "SelectedGO", "color": colour, "radius": radius}


def start_mark(height):
    # The spot the character stands on: paint on the platform, no collider (a jump that comes
    # down on it lands on the platform, which is ground).
    return {"name": "Start Mark", "transform": {"position": [0, r(height + 0.004), 0]}, "components": [
        mesh("cylinder", "#ffffff", (0, 0, 0), (0.95, 0.006, 0.95), shadow=False),
        mesh("cylinder", "#3d5a80", (0, 0.003, 0), (0.75, 0.006, 0.75), shadow=False)]}


PLACES = [
    # name, start height (m), target distance behind the spawn (m), target width, depth
    {"name": "Garden", "height": 1.2, "distance": 3.8, "width": 2.4, "depth": 2.6,
     "floor": "#9ccc7a", "start": "#b07a4f", "top": "#8a5a3b",
     "camera": {"pitch": 17.5, "yaw": -160, "fov": 70, "at": [0.65, 0.54], "size": 0.21}},
    {"name": "Harbour", "height": 2.4, "distance": 5.2, "width": 2.4, "depth": 2.6,
     "floor": "#c9b48f", "start": "#8c6239", "top": "#6b4526",
     "camera": {"pitch": 25, "yaw": -160, "fov": 70, "at": [0.65, 0.54], "size": 0.21}},
    {"name": "Beach", "height": 4.0, "distance": 5.5, "width": 2.4, "depth": 2.6,
     "floor": "#f1dca7", "start": "#f2f2f2", "top": "#e85d4a",
     "camera": {"pitch": 40, "yaw": -160, "fov": 65, "at": [0.7, 0.54], "size": 0.21}},
    {"name": "Rooftops", "height": 12.0, "distance": 5.8, "width": 2.6, "depth": 2.6,
     "floor": "#b9b3a8", "start": "#c98b6b", "top": "#7d4f3a",
     "camera": {"pitch": 62.5, "yaw": -140, "fov": 70, "at": [0.7, 0.58], "size": 0.2}},
    {"name": "Quarry", "height": 18.0, "distance": 6.5, "width": 2.6, "depth": 3.0,
     "floor": "#d9c7a1", "start": "#a89f94", "top": "#8a8177",
     "camera": {"pitch": 62.5, "yaw": -125, "fov": 70, "at": [0.7, 0.58], "size": 0.2}},
    {"name": "Tower", "height": 27.0, "distance": 7.5, "width": 2.8, "depth": 3.2,
     "floor": "#a7d18a", "start": "#e9e4da", "top": "#c0392b",
     "camera": {"pitch": 65, "yaw": -115, "fov": 70, "at": [0.7, 0.5], "size": 0.2}},
]


def place_objects(i, p):
    h = p["height"]
    z0 = PLACE_SPACING * i
    kids = [
        {"id": "spawn%d" % i, "name": "Spawn", "transform": {"position": [0, r(h + ROOT_HEIGHT), 0]},
         "components": [{"type": "TrickController"}, debug_marker(MARK_SPAWN)]},
        {"id": "angles%d" % i, "name": "Angles", "transform": {"rotation": [p["camera"]["pitch"], p["camera"]["yaw"], 0]}},
        # The platform the character starts on is ground: its back edge 0.45 m behind the spot.
        box("Start", (0, h / 2, 0.9), (2.6, h, 2.7), p["start"], tag="Ground", extra={"static": True}),
        box("Start Top", (0, h + 0.03, 0.9), (2.8, 0.06, 2.9), p["top"], collider=False),
        start_mark(h + 0.06),
        dict(target(i, p["depth"], p["width"]), transform={"position": [0, 0, -p["distance"]]}),
        box("Floor", (0, 0.004, -2), (16, 0.008, 22), p["floor"], collider=False, shadow=False),
    ]
    kids += PLACE_DRESSING[i](p)
    return {"name": "Place %d %s" % (i, p["name"]), "transform": {"position": [0, 0, z0]}, "children": kids}


def garden(p):
    d = p["distance"]
    return [
        box("Hedge", (0, 0.45, -d - 2.6), (5.0, 0.9, 0.9), "#3f7d3a", tag="Prop"),
        cylinder_prop("Flower Pot", (-1.9, 0, -d + 0.9), 0.55, 0.55, "#c8643b", top="#5f9c46"),
        cylinder_prop("Flower Pot", (-1.9, 0, -d - 0.6), 0.55, 0.55, "#c8643b", top="#d9598c"),
        box("House", (-10, 3.0, -3), (3, 6.0, 16), "#e9e2d0", collider=False),
        box("House Roof", (-10, 6.4, -3), (3.4, 0.8, 16.6), "#b5523b", collider=False),
        box("Door", (-8.48, 1.05, 1.5), (0.06, 2.1, 1.1), "#7a4a2e", collider=False, shadow=False),
    ] + [
        box("Window", (-8.48, y, z), (0.06, 1.1, 1.3), "#9fd3f0", collider=False, shadow=False)
        for y in (1.6, 4.2) for z in (-9.0, -5.5, -2.0) ] + [
        box("Window", (-8.48, 4.2, 1.5), (0.06, 1.1, 1.3), "#9fd3f0", collider=False, shadow=False),
        tree("Tree", (-6.5, 0, -8.5), 3.2, 2.6),
        tree("Tree", (-7.5, 0, 4.0), 2.6, 2.2, "#5fae5a"),
        box("Fence", (-4.5, 0.4, -3), (0.06, 0.1, 24), "#d8c3a0", collider=False),
        box("Fence", (-4.5, 0.75, -3), (0.06, 0.1, 24), "#d8c3a0", collider=False),
    ] + [
        box("Fence Post", (-4.5, 0.45, z), (0.1, 0.9, 0.1), "#c9b28a", collider=False) for z in range(-14, 10, 2)] + [
    ]


def harbour(p):
    d = p["distance"]
    return [
        cylinder_prop("Barrel", (-1.9, 0, -d + 0.6), 0.7, 1.0, "#2f6f8f", top="#24556e"),
        cylinder_prop("Barrel", (-1.9, 0, -d - 0.9), 0.7, 1.0, "#8f2f2f", top="#6e2424"),
        cylinder_prop("Bollard", (0.3, 0, -d - 2.7), 0.45, 0.8, "#3b3b3b", top="#e0c341"),
        box("Crate", (-1.5, 0.45, 2.9), (0.9, 0.9, 0.9), "#a87544", tag="Prop"),
        box("Water", (-14, 0.01, -3), (12, 0.02, 40), "#3c8dbc", collider=False, shadow=False),
        box("Quay Edge", (-8.0, 0.1, -3), (0.3, 0.2, 40), "#6b6b6b", collider=False),
        box("Boat", (-12, 0.5, -6), (2.2, 1.0, 6), "#f4f1ea", collider=False),
        box("Boat Stripe", (-12, 0.75, -6), (2.25, 0.15, 6.05), "#e63946", collider=False, shadow=False),
        box("Warehouse", (-6.5, 3.5, 12), (6, 7, 8), "#9aa5b1", collider=False),
        box("Warehouse Roof", (-6.5, 7.2, 12), (6.4, 0.4, 8.4), "#5c6773", collider=False),
        box("Warehouse Door", (-3.47, 1.6, 12), (0.06, 3.2, 3.0), "#c9a227", collider=False, shadow=False),
        box("Pier", (-20, 0.6, -8), (18, 0.3, 3), "#8c6239", collider=False),
        box("Lighthouse", (-26, 5, -20), (2.2, 10, 2.2), "#f4f1ea", collider=False),
        box("Lighthouse Band", (-26, 6, -20), (2.25, 1.2, 2.25), "#e63946", collider=False, shadow=False),
        box("Lighthouse Lamp", (-26, 10.6, -20), (1.6, 1.2, 1.6), "#ffd166", collider=False, shadow=False),
    ]


def beach(p):
    d, h = p["distance"], p["height"]
    return [
        cylinder_prop("Umbrella", (-1.6, 0, -d - 3.4), 0.08, 2.2, "#dddddd"),
        {"name": "Umbrella Canopy", "transform": {"position": [-1.6, 2.2, r(-d - 3.4)]}, "components": [
            mesh("sphere", "#ff7b54", (0, 0, 0), (2.0, 0.5, 2.0))]},
        cylinder_prop("Cooler", (0.2, 0, -d + 2.4), 0.6, 0.5, "#3a86ff", top="#ffffff"),
        {"name": "Beach Ball", "tag": "Prop", "transform": {"position": [r(-0.9), 0.3, r(-d - 2.8)]}, "components": [
            mesh("sphere", "#ffbe0b", (0, 0, 0), (0.6, 0.6, 0.6)),
            {"type": "SphereCollider", "radius": 0.3}]},
        box("Sea", (-15, 0.01, -3), (14, 0.02, 60), "#2a9df4", collider=False, shadow=False),
        box("Foam", (-7.9, 0.015, -3), (0.6, 0.03, 60), "#e8f6ff", collider=False, shadow=False),
        box("Tower Stripe", (0, 2.1, 0.9), (2.62, 0.5, 2.72), "#e85d4a", collider=False, shadow=False),
        box("Tower Rail", (0, h + 0.65, 2.15), (2.6, 0.08, 0.08), "#f2f2f2", collider=False),
        box("Tower Post", (1.25, h + 0.4, 2.15), (0.08, 0.6, 0.08), "#f2f2f2", collider=False),
        box("Tower Post", (-1.25, h + 0.4, 2.15), (0.08, 0.6, 0.08), "#f2f2f2", collider=False),
        box("Sailboat", (-18, 0.5, -12), (1.6, 0.8, 4.5), "#f4f1ea", collider=False),
        box("Sail", (-18, 3.0, -12), (0.06, 4.0, 2.5), "#ffd166", collider=False, shadow=False),
    ]


def rooftops(p):
    # A four-storey block to jump from, a paved yard with the mat, the block across the yard.
    d, h = p["distance"], p["height"]
    out = [
        box("Parapet", (1.35, h + 0.25, 0.9), (0.1, 0.5, 2.7), "#9c6a52", collider=False),
        box("Chimney", (-0.9, h + 0.6, 2.0), (0.5, 1.2, 0.5), "#8e5b45", collider=False),
        box("Yard", (0, 0.006, -d), (14, 0.012, 16), "#c4beb3", collider=False, shadow=False),
        box("Block Across", (-9, 7, -d - 2), (6, 14, 14), "#d8c9b3", collider=False),
        box("Block Across Roof", (-9, 14.2, -d - 2), (6.3, 0.4, 14.3), "#6d5a4d", collider=False),
        cylinder_prop("Bin", (1.8, 0, -d + 1.0), 0.6, 1.0, "#3f6e4a", top="#2f5238"),
        cylinder_prop("Bin", (1.8, 0, -d - 1.0), 0.6, 1.0, "#3f5a6e", top="#2f4252"),
        box("Bench", (-2.2, 0.25, -d), (0.6, 0.5, 1.8), "#8a5a3b", tag="Prop"),
        tree("Tree", (3.5, 0, -d - 4.5), 3.4, 2.6, "#5a9e58"),
    ]
    # Windows on the two faces the camera sees, floor by floor.
    for floor in range(4):
        y = 1.6 + floor * 2.9
        if y + 0.7 > h:
            break
        for z in (0.2, 1.6):
            out.append(box("Window", (1.31, y, z), (0.04, 1.2, 0.8), "#9fd3f0", collider=False, shadow=False))
        for x in (-0.6, 0.6):
            out.append(box("Window", (x, y, 2.26), (0.8, 1.2, 0.04), "#9fd3f0", collider=False, shadow=False))
    return out


def quarry(p):
    # A cliff of pale rock over a sand pit, a pond and a digger at the far side.
    d, h = p["distance"], p["height"]
    return [
        box("Cliff", (-3.2, h * 0.45, 1.8), (4.2, h * 0.9, 5.0), "#9c9287", collider=False),
        box("Cliff Ledge", (1.9, h * 0.3, 2.6), (1.4, h * 0.6, 3.2), "#b3a99d", collider=False),
        box("Sand Pit", (0, 0.006, -d), (16, 0.012, 18), "#e3cf9f", collider=False, shadow=False),
        box("Pond", (-6.5, 0.01, -d - 3), (5, 0.02, 6), "#4aa3c7", collider=False, shadow=False),
        {"name": "Boulder", "tag": "Prop", "transform": {"position": [2.2, 0.5, r(-d - 0.5)]}, "components": [
            mesh("sphere", "#a39a8f", (0, 0, 0), (1.2, 1.0, 1.1)), {"type": "SphereCollider", "radius": 0.5}]},
        {"name": "Boulder", "transform": {"position": [-2.6, 0.35, r(-d + 2.2)]}, "components": [
            mesh("sphere", "#8f867b", (0, 0, 0), (0.9, 0.7, 0.8))]},
        box("Digger", (4.5, 0.9, -d - 6), (2.4, 1.4, 3.6), "#f2b632", collider=False),
        box("Digger Cab", (4.5, 2.2, -d - 6.8), (1.6, 1.2, 1.6), "#e0a21e", collider=False),
        box("Digger Arm", (4.5, 2.4, -d - 3.8), (0.3, 0.3, 2.8), "#e0a21e", collider=False, rot=(20, 0, 0)),
        box("Rock Pile", (-4.0, 0.6, -d - 8), (3.0, 1.2, 2.4), "#b9ae9f", collider=False),
    ]


def tower(p):
    # A striped tower over a park, the mat on the lawn.
    d, h = p["distance"], p["height"]
    out = [
        box("Tower Rail", (0, h + 0.55, 2.2), (2.6, 0.08, 0.08), "#ffffff", collider=False),
        box("Tower Rail", (1.25, h + 0.55, 0.9), (0.08, 0.08, 2.7), "#ffffff", collider=False),
        box("Tower Post", (1.25, h + 0.3, 2.2), (0.08, 0.6, 0.08), "#ffffff", collider=False),
        box("Tower Post", (-1.25, h + 0.3, 2.2), (0.08, 0.6, 0.08), "#ffffff", collider=False),
        box("Ladder", (0, h / 2, 2.27), (0.6, h, 0.06), "#7f8c8d", collider=False, shadow=False),
        box("Path", (0, 0.006, -d / 2), (2.0, 0.012, d + 6), "#d8cdb5", collider=False, shadow=False),
        tree("Tree", (-4.5, 0, -d - 3), 3.6, 3.0),
        tree("Tree", (4.0, 0, -d + 1.5), 3.0, 2.4, "#5fae5a"),
        tree("Tree", (-5.0, 0, 3.5), 3.2, 2.6, "#4a8f4f"),
        cylinder_prop("Bin", (1.9, 0, -d - 1.4), 0.6, 0.9, "#c0392b", top="#962d22"),
        box("Pond", (6, 0.01, -d - 6), (6, 0.02, 5), "#4aa3c7", collider=False, shadow=False),
    ]
    # Red bands around the white tower, every three metres.
    for k in range(int(h // 3)):
        out.append(box("Tower Band", (0, 1.5 + 3 * k, 0.9), (2.62, 0.6, 2.72), "#c0392b", collider=False,
                       shadow=False))
    return out


PLACE_DRESSING = [garden, harbour, beach, rooftops, quarry, tower]


def ground_size():
    # One ground under every place, reaching 250 m past the first and the last.
    return [400, 1, PLACE_SPACING * (len(PLACES) - 1) + 500]


def world_template():
    places = [place_objects(i, p) for i, p in enumerate(PLACES)]
    return {"objects": [{
        "name": "World",
        "children": [
            {"name": "Ground", "tag": "Ground", "static": True,
             "transform": {"position": [0, -0.5, PLACE_SPACING * (len(PLACES) - 1) / 2]},
             "components": [mesh("box", "#86c06c", (0, 0, 0), ground_size(), shadow=False),
                            {"type": "BoxCollider", "size": ground_size()}]},
            {"name": "Sun", "transform": {"rotation": [52, -62, 0]},
             "components": [{"type": "Light", "intensity": 1.0}]},
            {"name": "Main Camera", "tag": "MainCamera",
             "transform": {"position": v3(sub((0, PLACES[0]["height"] + ROOT_HEIGHT, 0), framing(PLACES[0]["camera"]))),
                           "rotation": [PLACES[0]["camera"]["pitch"], PLACES[0]["camera"]["yaw"], 0]},
             "components": [{"type": "Camera", "fieldOfView": PLACES[0]["camera"]["fov"]},
                            {"id": "camctl", "type": "CameraController", "followOffset": framing(PLACES[0]["camera"])}]},
            {"name": "GameManager", "components": [{
                "type": "GameManager",
                "trickPlaces": [{"trickSpawn": "#spawn%d" % i, "angles": "#angles%d" % i, "target": "#target%d" % i,
                                 "followOffset": framing(p["camera"]), "fieldOfView": p["camera"]["fov"]}
                                for i, p in enumerate(PLACES)],
                "characterTemplates": ["templates/characters/%s.json" % o.name for o in OUTFITS],
                "cameraController": "#camctl",
                "landingFigureTemplates": ["templates/landing/%s.json" % o.name for o in OUTFITS]}]},
        ] + places,
    }]}


def main():
    for b in BUILDS.values():
        write_animation(b)
        print("%s: height %.3f, hips %.3f" % (b.name, b.height, b.hips_height))
        check(b)
    for o in OUTFITS:
        write_json(os.path.join(ASSETS, "templates", "characters", o.name + ".json"), character_template(o))
        write_json(os.path.join(ASSETS, "templates", "landing", o.name + ".json"), landing_template(o))
    write_previews()
    write_json(os.path.join(ASSETS, "templates", "world.json"), world_template())
    print("framing:")
    for p in PLACES:
        framing_report(p)


if __name__ == "__main__":
    main()
