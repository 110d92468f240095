#!/usr/bin/env python3
"""Writes the screens around the adverts: the advert cards and banner, the wait and reward
panels of the unlock, the privacy prompt, and the panels' animations.

    python3 tools/generate_ad_screens.py

  assets/templates/ads/adverts.json     the ad wrapper and its canvas: banner strip,
                                        interstitial card, rewarded video card
  assets/templates/ui/ad-panels.json    the ad policy with its wait and reward panels
  assets/templates/ui/privacy.json      the privacy prompt at the first start
  assets/animation/ui/panel.json        "Show" pops a panel open, "Hide" folds it away
  assets/animation/ui/toast.json        "Show" pops a panel open, holds it, then folds it

Every layout is in canvas units of the 1080 x 1920 reference. The same run writes the same
bytes.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "assets"))

NAVY = [0.1, 0.13, 0.21, 0.94]
ORANGE = [1.0, 0.52, 0.18, 1]
GHOST = [1, 1, 1, 0.16]
WHITE = [1, 1, 1, 1]
SOFT = [1, 1, 1, 0.85]
GOLD = [1.0, 0.76, 0.32, 1]
INK = [0.12, 0.14, 0.2, 1]


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {
        "type": "RectTransform",
        "anchorMin": list(anchor_min),
        "anchorMax": list(anchor_max if anchor_max is not None else anchor_min),
        "pivot": list(pivot),
        "anchoredPosition": list(pos),
        "sizeDelta": list(size),
    }


def fill():
    return rect((0, 0), (1, 1), size=(0, 0))


def image(color, radius=0, raycast=True):
    c = {"type": "Image", "color": color}
    if radius:
        c["cornerRadius"] = radius
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(font, color, bold=False, value="", align=None):
    c = {"type": "Text", "text": value, "fontSize": font, "color": color, "bold": bold}
    if align:
        c["alignment"] = align
    return c


def words(en, ru):
    return {"type": "Localizations", "russianText": ru, "englishText": en}


def obj(name, components, children=None, oid=None, active=True):
    o = {}
    if oid:
        o["id"] = oid
    o["name"] = name
    if not active:
        o["active"] = False
    o["components"] = components
    if children:
        o["children"] = children
    return o


def label(name, en, ru, font, color, bold=False, **place):
    return obj(name, [rect(**place), text(font, color, bold), words(en, ru)])


def button(name, en, ru, color, label_color, size, pos, anchor=(0.5, 0.5), oid=None, font=54, active=True):
    return obj(name, [rect(anchor, pivot=(0.5, 0.5), pos=pos, size=size), image(color, size[1] / 2),
                      {"type": "Button"}],
               [label("Label", en, ru, font, label_color, True, anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0))],
               oid=oid, active=active)


def close_button(oid, active=True):
    # A round cross in the top right corner, clear of the card.
    return obj("Close", [rect((1, 1), pivot=(1, 1), pos=(-40, -40), size=(120, 120)), image(GHOST, 60),
                         {"type": "Button"}],
               [obj("Label", [rect((0, 0), (1, 1), size=(0, 0)), text(70, WHITE, True, "\u00d7")])],
               oid=oid, active=active)


def write(relative, data):
    path = os.path.join(ASSETS, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, ensure_ascii=True)
        f.write("\n")


# ------------------------------------------------------------------ the advert cards


def advert_card(name, en_kind, ru_kind, hero_color, en_title, ru_title, en_line, ru_line, extra):
    hero = obj("Hero", [rect(pos=(0, 60), size=(900, 1100)), image(hero_color, 56, raycast=False)], [
        label("Title", en_title, ru_title, 80, WHITE, True, anchor_min=(0.5, 1), pivot=(0.5, 1), pos=(0, -150),
              size=(860, 130)),
        label("Line", en_line, ru_line, 40, SOFT, anchor_min=(0.5, 1), pivot=(0.5, 1), pos=(0, -300),
              size=(860, 80)),
        button("Action", "Learn more", "Подробнее", WHITE, INK, (560, 140), (0, 130), anchor=(0.5, 0),
               oid=name.lower() + "Action"),
    ] + extra)
    return [
        label("Kind", en_kind, ru_kind, 44, SOFT, anchor_min=(0, 1), pivot=(0, 1), pos=(50, -70), size=(600, 70)),
        hero,
    ]


def adverts():
    interstitial = obj("Interstitial", [fill(), image([0.02, 0.03, 0.06, 0.96])],
                       advert_card("Interstitial", "Advertisement", "Реклама", [0.13, 0.52, 0.58, 1],
                                   "Test advert", "Тестовая реклама", "A sample full-screen advert",
                                   "Пример полноэкранной рекламы", []) + [
                           obj("Timer", [rect((1, 1), pivot=(1, 1), pos=(-50, -70), size=(560, 70)),
                                         text(44, SOFT, True, "", "middleRight")], oid="interstitialTimer"),
                           close_button("interstitialClose", active=False),
                       ], oid="interstitial", active=False)
    bar = obj("Progress", [rect((0.5, 0), pivot=(0.5, 0), pos=(0, 330), size=(760, 26)),
                           image([1, 1, 1, 0.25], 13, raycast=False)],
              [obj("Fill", [rect((0, 0), (0, 1), pivot=(0, 0.5), size=(0, 0)), image(GOLD, 13, raycast=False)],
                   oid="rewardedFill")])
    timer = obj("Timer", [rect((0.5, 0), pivot=(0.5, 0), pos=(0, 380), size=(760, 70)), text(46, WHITE, True)],
                oid="rewardedTimer")
    rewarded = obj("Rewarded", [fill(), image([0.02, 0.03, 0.06, 0.96])],
                   advert_card("Rewarded", "Rewarded video", "Видео за награду", [0.42, 0.28, 0.68, 1],
                               "Test video", "Тестовое видео", "Watch to the end for the reward",
                               "Досмотрите до конца ради награды", [bar, timer]) + [
                       close_button("rewardedClose"),
                   ], oid="rewarded", active=False)
    banner = obj("Banner", [rect((0, 0), (1, 0), pivot=(0.5, 0), size=(0, 150)), image([0.97, 0.96, 0.92, 1]),
                            {"type": "Button"}], [
        obj("Tag", [rect((0, 0.5), pivot=(0, 0.5), pos=(24, 0), size=(96, 56)), image(GOLD, 12, raycast=False)],
            [obj("Label", [rect((0, 0), (1, 1), size=(0, 0)), text(34, INK, True, "AD")])]),
        label("Label", "Test banner \u00b7 tap to learn more", "Тестовый баннер \u00b7 подробнее", 40, INK,
              anchor_min=(0, 0), anchor_max=(1, 1), pos=(60, 0), size=(-150, 0)),
    ], oid="banner", active=False)
    root = obj("Adverts", [
        fill(),
        {"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5, "sortOrder": 100,
         "coversBanner": True},
        {"type": "AdmobBackground", "appId": "app-somersault-0001", "adUnitIdInterstitial": "unit-interstitial-0001",
         "adUnitIdRewarded": "unit-rewarded-0001", "adUnitIdBanner": "unit-banner-0001", "showBanner": True},
        {"type": "AdScreenView", "banner": "#banner", "interstitial": "#interstitial",
         "interstitialTimer": "#interstitialTimer", "interstitialClose": "#interstitialClose",
         "rewarded": "#rewarded", "rewardedTimer": "#rewardedTimer", "rewardedProgress": "#rewardedFill",
         "rewardedClose": "#rewardedClose", "actionButtons": ["#interstitialAction", "#rewardedAction"]},
    ], [banner, interstitial, rewarded])
    return {"objects": [root]}


# ------------------------------------------------------------------ the unlock's panels


def ad_panels():
    wait = obj("WaitPanel", [
        fill(), image([0, 0, 0, 0.55]),
        {"type": "Animator", "graph": "animation/ui/panel.json"},
        {"type": "DeactivateOnAnimationEvent", "eventName": "Hidden"},
    ], [
        obj("Card", [rect(pos=(0, 60), size=(900, 640)), image(NAVY, 56)], [
            label("Title", "Unlock with a video", "Открыть за видео", 66, WHITE, True, anchor_min=(0.5, 1),
                  pivot=(0.5, 1), pos=(0, -70), size=(860, 110)),
            obj("Message", [rect(anchor_min=(0.5, 0.5), pos=(0, 40), size=(860, 90)), text(40, SOFT)]),
        ]),
        # The ad policy wires this one: a child of the panel named "Close".
        button("Close", "Close", "Закрыть", ORANGE, WHITE, (560, 140), (0, -140)),
    ], oid="waitPanel", active=False)
    reward = obj("RewardPanel", [
        rect(pos=(0, 260), size=(760, 220)),
        {"type": "Animator", "graph": "animation/ui/toast.json"},
        {"type": "DeactivateOnAnimationEvent", "eventName": "Hidden"},
    ], [
        obj("Card", [fill(), image(GOLD, 110, raycast=False)], [
            label("Label", "Unlocked!", "Открыто!", 80, INK, True, anchor_min=(0, 0), anchor_max=(1, 1),
                  size=(0, 0)),
        ]),
    ], oid="rewardPanel", active=False)
    root = obj("AdPanels", [
        fill(),
        {"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5, "sortOrder": 10},
        {"type": "AdsManager", "showWaitPanel": True, "waitPanel": "#waitPanel", "showRewardPanel": True,
         "rewardPanel": "#rewardPanel"},
    ], [wait, reward])
    return {"objects": [root]}


# ------------------------------------------------------------------ the privacy prompt


def privacy():
    lines = [
        ("Adverts and anonymous statistics", "Реклама и анонимная статистика"),
        ("of play keep this game free.", "помогают игре быть бесплатной."),
        ("Please read and accept", "Прочитайте и примите нашу"),
        ("our privacy policy.", "политику конфиденциальности."),
    ]
    body = [label("Line%d" % (i + 1), en, ru, 42, SOFT, anchor_min=(0.5, 1), pivot=(0.5, 1),
                  pos=(0, -230 - 66 * i), size=(860, 66)) for i, (en, ru) in enumerate(lines)]
    card = obj("Card", [rect(pos=(0, 0), size=(940, 1240)), image(NAVY, 64)], [
        label("Title", "Your privacy", "Конфиденциальность", 70, WHITE, True, anchor_min=(0.5, 1), pivot=(0.5, 1),
              pos=(0, -90), size=(900, 110)),
    ] + body + [
        obj("Policy", [rect(pos=(0, -110), size=(760, 110)), image([1, 1, 1, 0.01], 55), {"type": "Button"}],
            [label("Label", "Read the privacy policy", "Политика конфиденциальности", 46, GOLD, True,
                   anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0))], oid="policy"),
        button("Accept", "Accept", "Принять", ORANGE, WHITE, (700, 150), (0, -300), oid="accept"),
        button("Decline", "Decline", "Отказаться", GHOST, WHITE, (700, 120), (0, -470), oid="decline", font=46),
    ])
    root = obj("Privacy", [
        fill(),
        {"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0.5, "sortOrder": 50},
        image([0.02, 0.03, 0.06, 0.8]),
        {"type": "PrivacyPolicyOnStart", "policyUrl": "https://somersault.example/privacy",
         "openPolicyButton": "#policy", "acceptButton": "#accept", "declineButton": "#decline"},
    ], [card])
    return {"objects": [root]}


# ------------------------------------------------------------------ the panels' animations


def scale_clip(length, keys, events=None, loop=False):
    clip = {"length": length, "loop": loop, "curves": [{"bone": ".", "scale": [[t, x, y, 1] for t, x, y in keys]}]}
    if events:
        clip["events"] = [{"time": t, "name": n} for t, n in events]
    return clip


POP = [(0, 1.6, 0.5), (0.14, 0.94, 1.06), (0.26, 1, 1)]


def panel_graph():
    return {
        "parameters": [{"name": "Show", "type": "trigger"}, {"name": "Hide", "type": "trigger"}],
        "layers": [{
            "name": "Base",
            "defaultState": "Open",
            "states": [
                {"name": "Open", "clip": scale_clip(1, [(0, 1, 1)], loop=True)},
                {"name": "Showing", "clip": scale_clip(0.26, POP)},
                {"name": "Hiding", "clip": scale_clip(0.18, [(0, 1, 1), (0.18, 1.25, 0.05)], [(0.18, "Hidden")])},
            ],
            "transitions": [
                {"from": "any", "to": "Showing", "conditions": [{"parameter": "Show"}]},
                {"from": "any", "to": "Hiding", "conditions": [{"parameter": "Hide"}]},
                {"from": "Showing", "to": "Open", "exitTime": 1},
            ],
        }],
    }


def toast_graph():
    keys = POP + [(1.6, 1, 1), (1.78, 1.25, 0.05)]
    return {
        "parameters": [{"name": "Show", "type": "trigger"}],
        "layers": [{
            "name": "Base",
            "defaultState": "Open",
            "states": [
                {"name": "Open", "clip": scale_clip(1, [(0, 1, 1)], loop=True)},
                {"name": "Showing", "clip": scale_clip(1.78, keys, [(1.78, "Hidden")])},
            ],
            "transitions": [
                {"from": "any", "to": "Showing", "conditions": [{"parameter": "Show"}]},
                {"from": "Showing", "to": "Open", "exitTime": 1},
            ],
        }],
    }


if __name__ == "__main__":
    write("templates/ads/adverts.json", adverts())
    write("templates/ui/ad-panels.json", ad_panels())
    write("templates/ui/privacy.json", privacy())
    write("animation/ui/panel.json", panel_graph())
    write("animation/ui/toast.json", toast_graph())
