#!/usr/bin/python3
"""Writes contours.cpp, the built-in world outline of the locator map.

Source: Natural Earth 1:110m land polygons (public domain), as Debian ships them in the package
libmagics++-data, read with python3-pyshp:
    /usr/bin/python3 outils/contours.py /usr/share/magics/110m/ne_110m_land.shp > contours.cpp
Each region is cut out of the Natural Earth rings, clamped to its bounds, simplified by
Visvalingam-Whyatt (smallest triangle first) to its vertex count and written in tenths of a degree.
The build only needs the generated file.
"""
import math
import sys

import shapefile

# name, vertices, hole, (lon min, lon max, lat min, lat max)
REGIONS = [
    ("North and Central America", 118, 0, (-168, -56, 7.5, 72)),
    ("South America", 61, 0, (-81, -35, -56, 12)),
    ("Greenland", 23, 0, (-73, -18, 60, 83)),
    ("Eurasia", 265, 0, (-9, 180, 1.5, 77.5)),
    ("tip of Asia west of 180", 6, 0, (-180, -170, 64.5, 68.5)),
    ("Africa", 78, 0, (-17.5, 51, -34.8, 37.3)),
    ("Australia", 40, 0, (113.5, 153.5, -39, -10.7)),
    ("Tasmania", 5, 0, (145, 148, -43.5, -41)),
    ("New Zealand, North Island", 8, 0, (173, 178, -41.5, -34.5)),
    ("New Zealand, South Island", 8, 0, (166.5, 174, -46.5, -40.5)),
    ("Great Britain", 18, 0, (-6, 1.7, 50, 58.6)),
    ("Ireland", 8, 0, (-10.3, -5.6, 51.5, 55.3)),
    ("Iceland", 8, 0, (-24, -13.5, 63.4, 66.4)),
    ("Japan, main islands", 18, 0, (129.7, 142, 31.2, 41.4)),
    ("Hokkaido", 8, 0, (140, 145.5, 41.5, 45.5)),
    ("Sakhalin", 8, 0, (142, 144.5, 46, 54)),
    ("Madagascar", 9, 0, (43.5, 50.3, -25.5, -12)),
    ("Sri Lanka", 5, 0, (79.8, 81.8, 6, 9.7)),
    ("Sumatra", 11, 0, (95.3, 106, -5.8, 5.6)),
    ("Java", 9, 0, (105.2, 114.5, -8.6, -6.5)),
    ("Borneo", 15, 0, (109, 119, -3.8, 7)),
    ("Sulawesi", 13, 0, (119.5, 124.5, -5.6, 1.3)),
    ("New Guinea", 19, 0, (131, 150.5, -10.3, -0.8)),
    ("Luzon", 9, 0, (120.2, 124, 12.7, 18.5)),
    ("Mindanao", 6, 0, (122, 126.5, 6, 9.8)),
    ("Taiwan", 4, 0, (120.2, 122, 22, 25.2)),
    ("Hainan", 4, 0, (108.7, 111, 18.3, 20)),
    ("Cuba", 8, 0, (-85, -74.2, 19.9, 23.2)),
    ("Hispaniola", 5, 0, (-74.4, -68.4, 18, 20)),
    ("Newfoundland", 6, 0, (-59.3, -52.7, 46.7, 51.5)),
    ("Baffin Island", 10, 0, (-88, -61.5, 62.5, 73.5)),
    ("Victoria Island", 6, 0, (-118, -101, 68.5, 73)),
    ("Ellesmere Island", 6, 0, (-93, -62, 76.5, 83)),
    ("Svalbard", 5, 0, (11, 27, 76.7, 80.5)),
    ("Novaya Zemlya", 8, 0, (51.5, 68.5, 70.7, 77)),
    ("Sicily", 4, 0, (12.5, 15.5, 36.7, 38.2)),
    ("Sardinia and Corsica", 6, 0, (8.2, 9.7, 39, 43)),
    ("Crete", 4, 0, (23.6, 26.3, 35, 35.6)),
    ("Cyprus", 4, 0, (32.4, 34.5, 34.6, 35.6)),
    ("Antarctica", 41, 0, (-180, 180, -90, -63.5)),
    ("Black Sea", 19, 1, (28, 41.6, 41, 47.2)),
    ("Caspian Sea", 14, 1, (47, 54, 36.7, 46.5)),
]


def anneaux(chemin):
    """Every ring of the file, as lists of (lon, lat), without the repeated closing point."""
    tous = {}
    for i, forme in enumerate(shapefile.Reader(chemin).shapes()):
        bornes = list(forme.parts) + [len(forme.points)]
        for p in range(len(forme.parts)):
            pts = [tuple(q) for q in forme.points[bornes[p]:bornes[p + 1]]]
            if len(pts) > 1 and pts[0] == pts[-1]:
                pts = pts[:-1]
            tous[(i, p)] = pts
    return tous


def plus_proche(pts, lon, lat):
    return min(range(len(pts)), key=lambda k: (pts[k][0] - lon) ** 2 + (pts[k][1] - lat) ** 2)


def arc(pts, debut, fin):
    """Points debut..fin (both kept), going forward round the ring."""
    n = len(pts)
    return [pts[(debut + k) % n] for k in range((fin - debut) % n + 1)]


def enveloppe(pts):
    """Convex hull (monotone chain), for regions made of two islands."""
    pts = sorted(set(pts))

    def croix(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    bas, haut = [], []
    for p in pts:
        while len(bas) >= 2 and croix(bas[-2], bas[-1], p) <= 0:
            bas.pop()
        bas.append(p)
    for p in reversed(pts):
        while len(haut) >= 2 and croix(haut[-2], haut[-1], p) <= 0:
            haut.pop()
        haut.append(p)
    return bas[:-1] + haut[:-1]


def simplifier(pts, compte, fixes):
    """Visvalingam-Whyatt down to compte points; indices in fixes are never removed."""
    pts = list(pts)
    fixes = set(fixes)
    garde = list(range(len(pts)))
    while len(garde) > compte:
        meilleur, aire_min = None, None
        n = len(garde)
        for k in range(n):
            if garde[k] in fixes:
                continue
            a, b, c = pts[garde[k - 1]], pts[garde[k]], pts[garde[(k + 1) % n]]
            aire = abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]))
            if aire_min is None or aire < aire_min:
                meilleur, aire_min = k, aire
        if meilleur is None:
            sys.exit("too many fixed vertices")
        del garde[meilleur]
    if len(garde) != compte:
        sys.exit("too few vertices")
    return [pts[k] for k in garde]


def borner(pts, bornes):
    lo0, lo1, la0, la1 = bornes
    return [(min(max(x, lo0), lo1), min(max(y, la0), la1)) for x, y in pts]


def dixiemes(pts, bornes, nom):
    """Rounded to tenths; the extreme vertex of each side is put on the bound when it falls short."""
    q = [[int(round(x * 10)), int(round(y * 10))] for x, y in pts]
    cibles = [int(round(b * 10)) for b in bornes]
    for axe, (bas, haut) in enumerate(((cibles[0], cibles[1]), (cibles[2], cibles[3]))):
        k = min(range(len(q)), key=lambda j: q[j][axe])
        if abs(q[k][axe] - bas) > 40:
            sys.exit(f"{nom}: lower bound far off ({q[k][axe]} for {bas})")
        q[k][axe] = bas
        k = max(range(len(q)), key=lambda j: q[j][axe])
        if abs(q[k][axe] - haut) > 40:
            sys.exit(f"{nom}: upper bound far off ({q[k][axe]} for {haut})")
        q[k][axe] = haut
    return q


def regions(tous):
    """The source points of each region, with the vertices that must stay."""
    sortie = {}

    # Africa and Eurasia are one ring: cut at Suez (Port Said to the head of the gulf), and take
    # the Black Sea out through the Bosphorus.
    afro = tous[(112, 0)]
    med = plus_proche(afro, 32.19, 31.26)
    golfe = plus_proche(afro, 32.42, 29.85)
    sortie["Africa"] = (arc(afro, golfe, med), [])
    bosphore_asie = plus_proche(afro, 29.24, 41.22)
    bosphore_europe = plus_proche(afro, 28.99, 41.30)
    sortie["Black Sea"] = (arc(afro, bosphore_asie, bosphore_europe), [])
    # Eurasia: from Port Said round to the gulf, skipping the Black Sea loop.
    tour = arc(afro, med, golfe)
    i0 = tour.index(afro[bosphore_asie])
    i1 = tour.index(afro[bosphore_europe])
    eurasie = tour[:i0 + 1] + tour[i1:]
    fixes = [k for k, p in enumerate(eurasie) if abs(p[0]) >= 179.999]
    eurasie = [(180.0, y) if abs(x) >= 179.999 else (x, y) for x, y in eurasie]
    sortie["Eurasia"] = (eurasie, fixes)
    sortie["Caspian Sea"] = (tous[(112, 1)], [])

    # The Americas are one ring: cut at the Panama-Colombia border; North America starts at the
    # Bering Strait with four given vertices.
    am = tous[(95, 0)]
    caraibes = plus_proche(am, -77.35, 8.67)
    pacifique = plus_proche(am, -77.88, 7.22)
    sortie["South America"] = (arc(am, caraibes, pacifique), [])
    nord = arc(am, pacifique, caraibes)
    debut = nord.index(am[plus_proche(am, -168.11, 65.67)])
    nord = nord[debut:] + nord[:debut]
    reperes = [(-168.0, 66.0), (-164.0, 68.0), (-157.0, 71.0), (-148.0, 70.0)]
    indices = [0] + [plus_proche(nord, x, y) for x, y in reperes[1:]]
    nord = reperes + nord[indices[-1] + 1:]
    sortie["North and Central America"] = (nord, [0, 1, 2, 3])

    # The tip of Asia starts and ends on -180.
    pointe = tous[(91, 0)]
    k = [j for j, p in enumerate(pointe) if p[0] <= -179.999]
    haut = max(k, key=lambda j: pointe[j][1])
    pointe = pointe[haut:] + pointe[:haut]
    pointe = [(-180.0, y) if x <= -179.999 else (x, y) for x, y in pointe]
    fixes = [0, len(pointe) - 1]
    if pointe[-1][0] != -180.0:
        sys.exit("tip of Asia does not end on -180")
    sortie["tip of Asia west of 180"] = (pointe, fixes)

    # Antarctica: the coast from -180 east to 180, with the Ross ice shelf front on 78 S, then
    # closed along the bottom of the map.
    ant = tous[(7, 0)]
    depart = plus_proche(ant, -180.0, -84.71)
    ant = ant[depart:] + ant[:depart]
    cote = [p for p in ant if -158 <= p[0] <= 166 and p[1] > -89.9]
    pts = [(-180.0, -78.0)] + cote + [(180.0, -78.0), (180.0, -90.0), (-180.0, -90.0)]
    n = len(pts)
    sortie["Antarctica"] = (pts, [0, n - 4, n - 3, n - 2, n - 1])

    simples = {
        "Greenland": (126, 0), "Australia": (21, 0), "Tasmania": (11, 0),
        "New Zealand, North Island": (13, 0), "New Zealand, South Island": (12, 0),
        "Great Britain": (83, 0), "Ireland": (80, 0), "Iceland": (89, 0),
        "Japan, main islands": (71, 0), "Hokkaido": (73, 0), "Sakhalin": (79, 0),
        "Madagascar": (20, 0), "Sri Lanka": (44, 0), "Sumatra": (41, 0), "Java": (31, 0),
        "Borneo": (42, 0), "Sulawesi": (39, 0), "New Guinea": (38, 0), "Luzon": (51, 0),
        "Mindanao": (43, 0), "Taiwan": (63, 0), "Hainan": (55, 0), "Cuba": (61, 0),
        "Hispaniola": (54, 0), "Newfoundland": (77, 0), "Baffin Island": (99, 0),
        "Victoria Island": (96, 0), "Ellesmere Island": (125, 0), "Novaya Zemlya": (109, 0),
        "Sicily": (69, 0), "Crete": (68, 0), "Cyprus": (67, 0),
    }
    for nom, cle in simples.items():
        sortie[nom] = (tous[cle], [])
    sortie["Svalbard"] = (enveloppe(tous[(120, 0)] + tous[(121, 0)]), [])
    sortie["Sardinia and Corsica"] = (enveloppe(tous[(70, 0)] + tous[(72, 0)]), [])
    return sortie


def main():
    tous = anneaux(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/magics/110m/ne_110m_land.shp")
    sources = regions(tous)
    lignes = []
    total = 0
    for numero, (nom, compte, trou, bornes) in enumerate(REGIONS, 1):
        pts, fixes = sources[nom]
        pts = borner(pts, bornes)
        pts = simplifier(pts, compte, fixes)
        q = dixiemes(pts, bornes, nom)
        total += compte
        lignes.append(f"    // {numero}. {nom}")
        lignes.append(f"    {compte}, {trou},")
        for k in range(0, len(q), 6):
            lignes.append("    " + " ".join(f"{x}, {y}," for x, y in q[k:k + 6]))
    if total != 930:
        sys.exit(f"{total} vertices instead of 930")
    print("// World outline of the locator map: 42 polygons, 930 vertices, in tenths of a degree.")
    print("// Generated by outils/contours.py from the Natural Earth 1:110m land polygons (public domain).")
    print('#include "carte.h"')
    print()
    print("extern const int16_t PolygoneCarte[] = {")
    print("\n".join(lignes))
    print("    0, 0,")
    print("};")


if __name__ == "__main__":
    main()
