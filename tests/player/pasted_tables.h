/*
 * Holds design tables as raw string constants, one row per line, each row a run of cells between
 * '|' bars in a fixed column order. The test file keeps only lines that start with a bar, picks
 * cells by position, and compares them with the matching compiled table, so a column's meaning is
 * set by the test that reads it, not by any header. Cells may use typographic dashes and minus
 * signs, which the parser turns into ASCII hyphens. Extra words inside a cell, such as "(maximum
 * 165)" or "frames", are skipped or cut away when parsing, so edits must keep the leading numbers
 * and the bar layout intact.
 */
#pragma once
// Tables pasted verbatim from the design tables, parsed by the tests and compared with the
// compiled-in copies, so a typo in either transcription shows up.

inline constexpr const char* kItemTypeRows = R"TBL(
| 0 | "shortbow" | 2 | 1 | 4–8 | 125 | 0 | 1 | 0 | 4 | 4 | 16, 19, 49 | 3 | 7 | 7 |
| 1 | "arrows" | 0.1875 | 20 | 1–6 | 5 | 0 | 7 | 0 | 5 | 4 | 16, 19, 22, 24, 29, 45 | 0 | 2 | 2 |
| 2 | "club" | 3 | 1 | 2–3 | 10 | 0 | 0 | 0 | 0 | 1 | 16, 49, 56 | 2 | 47 | 47 |
| 3 | "dagger" | 1 | 1 | 1–4 | 20 | 0 | 0 | 0 | 0 | 8 | 17, 43, 55 | 4 | 10 | 10 |
| 4 | "staff" | 4 | 1 | 1–6 | 10 | 0 | 1 | 0 | 3 | 1 | 16, 30, 49, 56 | 4 | 35 | 35 |
| 5 | "ltMace" | 6 | 1 | 1–6 | 50 | 0 | 0 | 0 | 0 | 1 | 16, 43, 56 | 2 | 39 | 39 |
| 6 | "morningstar" | 12 | 1 | 8–12 | 120 | 0 | 0 | 0 | 0 | 1 | 16, 43, 56 | 0 | 26 | 26 |
| 7 | "warhammer" | 8 | 1 | 1–8 | 120 | 0 | 1 | 0 | 2 | 1 | 16, 19, 43, 57, 58 | 2 | 24 | 24 |
| 8 | "handaxe" | 5 | 1 | 1–6 | 60 | 0 | 0 | 0 | 0 | 8 | 16, 19, 43, 56 | 4 | 3 | 3 |
| 9 | "battleaxe" | 7 | 1 | 4–12 | 100 | 0 | 1 | 0 | 2 | 8 | 16, 19, 43, 57 | 2 | 16 | 16 |
| 10 | "greataxe" | 20 | 1 | 12–16 | 200 | 0 | 1 | 0 | 2 | 8 | 16, 19, 43, 57 | 2 | 14 | 14 |
| 11 | "shortsword" | 3 | 1 | 1–6 | 100 | 0 | 0 | 0 | 0 | 8 | 17, 43, 56 | 2 | 52 | 52 |
| 12 | "longsword" | 4 | 1 | 2–8 | 150 | 0 | 0 | 0 | 0 | 8 | 17, 43, 56 | 5 | 30 | 30 |
| 13 | "scimitar" | 4 | 1 | 5–7 | 150 | 0 | 0 | 0 | 0 | 8 | 18, 43, 56 | 3 | 27 | 27 |
| 14 | "scimitar" | 4 | 1 | 5–7 | 150 | 0 | 0 | 0 | 0 | 8 | 18, 43, 56 | 3 | 27 | 27 |
| 15 | "bastardsword" | 10 | 1 | 8–18 | 350 | 0 | 1 | 0 | 1 | 8 | 17, 43, 57 | 2 | 50 | 50 |
| 16 | "greatsword" | 15 | 1 | 10–24 | 500 | 0 | 1 | 0 | 1 | 8 | 17, 43, 57 | 4 | 18 | 18 |
| 17 | "onyxsword" | 10 | 1 | 90–120 | 50000 | 0 | 0 | 0 | 0 | 8 | 18, 29, 43, 56 | 0 | 54 | 54 |
| 18 | "halberd" | 18 | 1 | 2–24 | 700 | 0 | 1 | 0 | 3 | 8 | 17, 43, 57 | 1 | 22 | 22 |
| 19 | "spear" | 8 | 1 | 2–6 | 150 | 0 | 1 | 0 | 3 | 8 | 17, 30, 43, 56 | 1 | 23 | 23 |
| 20 | "icing" | 4 | 1 | 9–12 | 100750 | 0 | 0 | 0 | 0 | 8 | 0, 6, 18, 24, 29, 43 | 0 | 106 | 106 |
| 21 | "twinkle" | 4 | 1 | 16–32 | 161700 | 0 | 0 | 0 | 0 | 8 | 0, 18, 24, 29, 43 | 0 | 107 | 107 |
| 22 | "woodenshield" | 5 | 1 | 0–0 | 80 | 2 | 2 | 1 | 0 | 0 | 49 | 0 | 41 | 41 |
| 23 | "steelshield" | 15 | 1 | 0–0 | 600 | 4 | 2 | 1 | 0 | 0 | 43 | 5 | 42 | 42 |
| 24 | "clothesbody" | 5 | 1 | 0–0 | 5 | 0 | 3 | 1 | 0 | 0 | 29, 30, 45 | 0 | 0 | 55 |
| 25 | "clothesboots" | 3 | 1 | 0–0 | 4 | 0 | 9 | 1 | 0 | 0 | 29, 45 | 0 | 1 | 56 |
| 26 | "clothesgloves" | 1 | 1 | 0–0 | 4 | 0 | 8 | 1 | 0 | 0 | 29, 45 | 0 | 2 | 57 |
| 27 | "paddedarmor" | 12 | 1 | 0–0 | 400 | 6 | 3 | 1 | 0 | 0 | 30, 45 | 0 | 27 | 63 |
| 28 | "paddedboots" | 2 | 1 | 0–0 | 100 | 1 | 9 | 1 | 0 | 0 | 45 | 0 | 29 | 64 |
| 29 | "paddedgloves" | 1 | 1 | 0–0 | 110 | 1 | 8 | 1 | 0 | 0 | 45 | 0 | 31 | 65 |
| 30 | "paddedhelmet" | 1 | 1 | 0–0 | 120 | 1 | 10 | 1 | 0 | 0 | 45 | 0 | 33 | 66 |
| 31 | "leatherarmor" | 15 | 1 | 0–0 | 1200 | 9 | 3 | 1 | 0 | 0 | 30, 46 | 0 | 3 | 59 |
| 32 | "leatherboots" | 2 | 1 | 0–0 | 300 | 2 | 9 | 1 | 0 | 0 | 46 | 0 | 5 | 60 |
| 33 | "leathergloves" | 1 | 1 | 0–0 | 350 | 2 | 8 | 1 | 0 | 0 | 46 | 0 | 7 | 61 |
| 34 | "leatherhelmet" | 1 | 1 | 0–0 | 350 | 2 | 10 | 1 | 0 | 0 | 46 | 0 | 9 | 62 |
| 35 | "sleatherarmor" | 17 | 1 | 0–0 | 2200 | 12 | 3 | 1 | 0 | 0 | 30, 46 | 0 | 35 | 67 |
| 36 | "sleatherboots" | 3.5 | 1 | 0–0 | 650 | 3 | 9 | 1 | 0 | 0 | 46 | 0 | 37 | 68 |
| 37 | "sleathergloves" | 2 | 1 | 0–0 | 650 | 3 | 8 | 1 | 0 | 0 | 46 | 0 | 39 | 69 |
| 38 | "sleatherhelmet" | 2 | 1 | 0–0 | 650 | 3 | 10 | 1 | 0 | 0 | 46 | 0 | 41 | 70 |
| 39 | "scalemail" | 30 | 1 | 0–0 | 5000 | 21 | 3 | 1 | 0 | 0 | 30, 43, 47 | 0 | 43 | 71 |
| 40 | "scaleboots" | 3 | 1 | 0–0 | 1450 | 5 | 9 | 1 | 0 | 0 | 43, 47 | 0 | 45 | 72 |
| 41 | "scalegloves" | 2 | 1 | 0–0 | 1350 | 5 | 8 | 1 | 0 | 0 | 43, 47 | 0 | 47 | 73 |
| 42 | "scalehelmet" | 3 | 1 | 0–0 | 1450 | 5 | 10 | 1 | 0 | 0 | 43, 47 | 0 | 49 | 74 |
| 43 | "chainmail" | 40 | 1 | 0–0 | 10000 | 24 | 3 | 1 | 0 | 0 | 30, 43, 47 | 0 | 11 | 75 |
| 44 | "chainboots" | 4 | 1 | 0–0 | 3000 | 7 | 9 | 1 | 0 | 0 | 43, 47 | 0 | 13 | 76 |
| 45 | "chaingloves" | 2 | 1 | 0–0 | 3450 | 7 | 8 | 1 | 0 | 0 | 43, 47 | 0 | 15 | 77 |
| 46 | "chainhelmet" | 4 | 1 | 0–0 | 3000 | 7 | 10 | 1 | 0 | 0 | 43, 47 | 0 | 17 | 78 |
| 47 | "hplatemail" | 46 | 1 | 0–0 | 16000 | 30 | 3 | 1 | 0 | 0 | 30, 43, 48 | 0 | 51 | 83 |
| 48 | "hplateboots" | 5 | 1 | 0–0 | 3500 | 9 | 9 | 1 | 0 | 0 | 43, 48 | 0 | 53 | 84 |
| 49 | "hplategloves" | 4 | 1 | 0–0 | 3800 | 9 | 8 | 1 | 0 | 0 | 43, 48 | 0 | 55 | 85 |
| 50 | "hplatehelmet" | 7 | 1 | 0–0 | 3300 | 9 | 10 | 1 | 0 | 0 | 43, 48 | 0 | 57 | 86 |
| 51 | "platemail" | 50 | 1 | 0–0 | 25000 | 39 | 3 | 1 | 0 | 0 | 30, 43, 48 | 0 | 19 | 79 |
| 52 | "plateboots" | 6 | 1 | 0–0 | 3300 | 12 | 9 | 1 | 0 | 0 | 43, 48 | 0 | 21 | 80 |
| 53 | "plategloves" | 4 | 1 | 0–0 | 3700 | 12 | 8 | 1 | 0 | 0 | 43, 48 | 0 | 23 | 81 |
| 54 | "platehelmet" | 8 | 1 | 0–0 | 3000 | 12 | 10 | 1 | 0 | 0 | 43, 48 | 0 | 25 | 82 |
| 55 | "burninghands" | 1 | 1 | 1–6 | 150 | 0 | 11 | 2 | 0 | 0 | 29 | 0 | 87 | 87 |
| 56 | "frostmere" | 1 | 1 | 1–6 | 150 | 0 | 11 | 2 | 0 | 0 | 29 | 0 | 87 | 87 |
| 57 | "circleofprotection" | 1 | 1 | 1–6 | 150 | 0 | 11 | 2 | 0 | 0 | 29 | 0 | 87 | 87 |
| 58 | "meteorswarm" | 1 | 1 | 1–6 | 150 | 0 | 11 | 2 | 0 | 0 | 29 | 0 | 87 | 87 |
| 59 | "curelightwounds" | 1 | 1 | 0–0 | 100 | 0 | 11 | 2 | 0 | 0 | 29 | 0 | 87 | 87 |
| 60 | "fireball" | 1 | 1 | 1–6 | 125 | 0 | 11 | 2 | 0 | 0 | 29 | 0 | 87 | 87 |
| 61 | "acidarrow" | 1 | 1 | 1–6 | 150 | 0 | 11 | 2 | 0 | 0 | 29 | 0 | 87 | 87 |
| 62 | "magicmissile" | 1 | 1 | 1–6 | 75 | 0 | 11 | 2 | 0 | 0 | 29 | 0 | 87 | 87 |
| 63 | "leshealingpotion" | 0.5 | 1 | 0–0 | 80 | 0 | 11 | 2 | 0 | 0 | 22, 29, 50 | 0 | 87 | 87 |
| 64 | "healingpotion" | 0.75 | 1 | 0–0 | 250 | 0 | 11 | 2 | 0 | 0 | 22, 29, 50 | 0 | 88 | 88 |
| 65 | "exhealingpotion" | 1 | 1 | 0–0 | 750 | 0 | 11 | 2 | 0 | 0 | 22, 29, 50 | 0 | 89 | 89 |
| 66 | "lesrejuvpotion" | 1 | 1 | 0–0 | 80 | 0 | 11 | 2 | 0 | 0 | 22, 29, 50 | 0 | 90 | 90 |
| 67 | "rejuvpotion" | 1.5 | 1 | 0–0 | 250 | 0 | 11 | 2 | 0 | 0 | 22, 29, 50 | 0 | 91 | 91 |
| 68 | "exrejuvpotion" | 2 | 1 | 0–0 | 750 | 0 | 11 | 2 | 0 | 0 | 22, 29, 50 | 0 | 92 | 92 |
| 69 | "ring" | 0.25 | 1 | 0–0 | 200 | 0 | 4 | 2 | 0 | 0 | 52 | 4 | 94 | 94 |
| 70 | "ring" | 0.25 | 1 | 0–0 | 200 | 0 | 4 | 2 | 0 | 0 | 52 | 4 | 94 | 94 |
| 71 | "ring" | 0.25 | 1 | 0–0 | 200 | 0 | 4 | 2 | 0 | 0 | 52 | 4 | 94 | 94 |
| 72 | "amulet" | 0.5 | 1 | 0–0 | 380 | 0 | 6 | 2 | 0 | 0 | 51 | 3 | 98 | 98 |
| 73 | "amulet" | 0.5 | 1 | 0–0 | 380 | 0 | 6 | 2 | 0 | 0 | 51 | 3 | 98 | 98 |
| 74 | "amulet" | 0.5 | 1 | 0–0 | 380 | 0 | 6 | 2 | 0 | 0 | 51 | 3 | 98 | 98 |
| 75 | "recallpotion" | 1 | 1 | 0–0 | 450 | 0 | 11 | 2 | 0 | 0 | 22, 29, 50 | 0 | 93 | 93 |
| 76 | "gemred" | 0.0625 | 1 | 0–0 | 200 | 0 | 11 | 2 | 0 | 0 | 22, 25, 54 | 0 | 102 | 102 |
| 77 | "gemgreen" | 0.0625 | 1 | 0–0 | 1000 | 0 | 11 | 2 | 0 | 0 | 22, 25, 54 | 0 | 103 | 103 |
| 78 | "gemblue" | 0.0625 | 1 | 0–0 | 2300 | 0 | 11 | 2 | 0 | 0 | 22, 25, 54 | 0 | 104 | 104 |
| 79 | "gemwhite" | 0.0625 | 1 | 0–0 | 6200 | 0 | 11 | 2 | 0 | 0 | 22, 25, 54 | 0 | 105 | 105 |
| 80 | "morvanchain" | 40 | 1 | 0–0 | 10000 | 24 | 3 | 1 | 0 | 0 | 24, 29, 30, 43, 47 | 0 | 11 | 75 |
)TBL";

// Columns as the spell template test reads them: template index, key, id, recharge frames, display
// group, cost mode, effect range as min-max, mana cost, glow colour A (three components; the
// fourth is checked to be 0), glow colour B (four components), glow rate, and the feat bit number
// that becomes 1 << n. A colour cell holding a lone 0 means all components are zero. The range
// splits at its first hyphen, so mordensword's "1-0" reads as min 1, max 0. The row count must
// equal kSpellTemplateCount, and the compiled array must hold "END" just past it.
inline constexpr const char* kSpellTemplateRows = R"TBL(
| 0 | "Accuracy" | 24 | 0 | 1 | 0 | 0-0 | 0 | 0 | 0 | 0 | 2 |
| 1 | "Targetting" | 24 | 0 | 1 | 0 | 0-0 | 0 | 0 | 0 | 0 | 1 |
| 2 | "Regeneration" | 24 | 0 | 1 | 0 | 0-0 | 0 | 0 | 0 | 0 | 4 |
| 3 | "bullrush" | 5 | 120 | 1 | 0 | 8-16 | 4 | 0 | 0 | 0 | 3 |
| 4 | "flamingarrow" | 6 | 0 | 1 | 0 | 10-15 | 5 | 0 | 0 | 0 | 5 |
| 5 | "explodingarrow" | 7 | 0 | 1 | 0 | 1-10 | 5 | 0 | 0 | 0 | 6 |
| 6 | "multishot" | 8 | 0 | 1 | 0 | 1-6 | 4 | 0 | 0 | 0 | 7 |
| 7 | "icearrow" | 21 | 0 | 1 | 0 | 15-20 | 8 | 0 | 0 | 0 | 39 |
| 8 | "shockarrow" | 20 | 0 | 1 | 0 | 25-40 | 10 | 0 | 0 | 0 | 38 |
| 9 | "infernoarrow" | 9 | 0 | 1 | 0 | 1-6 | 1 | 0 | 0 | 0 | 8 |
| 10 | "curelightwounds" | 2 | 0 | 1 | 2 | 1-8 | 5 | 100, 200, 255 | 86, 126, 250, -96 | 0.05 | 13 |
| 11 | "magicmissile" | 3 | 0 | 1 | 0 | 3-6 | 4 | 86, 126, 250 | 86, 126, 250, -96 | 0.15 | 9 |
| 12 | "acidarrow" | 4 | 0 | 2 | 0 | 3-13 | 5 | 80, 250, 80 | 100, 255, 100, -96 | 0.15 | 11 |
| 13 | "fireball" | 1 | 0 | 3 | 0 | 1-20 | 10 | 255, 200, 100 | 0 | 0 | 12 |
| 14 | "Otilukes" | 22 | 0 | 3 | 0 | 1-15 | 12 | 100, 200, 255 | 0, 310, 510, -96 | 0 | 40 |
| 15 | "burninghands" | 0 | 0 | 1 | 1 | 11-11 | 0.1 | 255, 200, 100 | 510, 310, 0, -96 | 0.05 | 10 |
| 16 | "coneofcold" | 11 | 0 | 1 | 1 | 15-15 | 0.25 | 100, 200, 255 | 0, 310, 510, -96 | 0.05 | 14 |
| 17 | "circleofprotection" | 12 | 120 | 1 | 0 | 18-18 | 20 | 255, 200, 0 | 0 | 0 | 15 |
| 18 | "meteorswarm" | 13 | 300 | 1 | 2 | 1-40 | 40 | 255, 200, 100 | 510, 310, 0, -96 | 0.05 | 16 |
| 19 | "mordensword" | 19 | 0 | 1 | 0 | 1-0 | 20 | 100, 200, 255 | 0, 310, 510, -96 | 0 | 37 |
| 20 | "balllightning" | 17 | 120 | 3 | 0 | 36-36 | 15 | 100, 200, 255 | 0, 310, 510, -96 | 0 | 36 |
| 21 | "lightning" | 16 | 0 | 3 | 1 | 72-72 | 0.4 | 100, 200, 255 | 0, 310, 510, -96 | 0.5 | 35 |
| 22 | "knockback" | 23 | 180 | 3 | 0 | 1-5 | 8 | 100, 200, 255 | 0, 310, 512, -96 | 0 | 41 |
| 23 | "ArcaneQuiver" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 42 |
| 24 | "Dodge" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 17 |
| 25 | "Endurance" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 18 |
| 26 | "Toughness" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 19 |
| 27 | "Willpower" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 20 |
| 28 | "Meditation" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 21 |
| 29 | "CombatReflexes" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 22 |
| 30 | "DeathBlow" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 23 |
| 31 | "DeflectMissiles" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 24 |
| 32 | "EnchantArrow" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 25 |
| 33 | "ImprovedCritical" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 27 |
| 34 | "CloseQuarters" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 28 |
| 35 | "ImprovedBlock" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 29 |
| 36 | "ShieldExpert" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 30 |
| 37 | "powerattack" | 18 | 0 | 1 | 0 | 4-8 | 5 | 0 | 0 | 0 | 34 |
| 38 | "WhirlwindAttack" | 14 | 0 | 1 | 0 | 4-8 | 20 | 0 | 0 | 0 | 31 |
| 39 | "ClangeddinsFist" | 15 | 0 | 1 | 0 | 1-40 | 10 | 0 | 0 | 0 | 33 |
| 40 | "SorcerersBlood" | 24 | 0 | 1 | 0 | 4-8 | 1 | 0 | 0 | 0 | 32 |
)TBL";

// Rows match ScrollSpellTable by order, not by an index cell, so inserting a row shifts every
// later comparison; eight rows are expected, with "END" at slot 8. Unlike the template rows,
// minimum and maximum effect are separate cells, and all eight colour components sit in one cell:
// the first four are colour A and the last four colour B. For example, fireball's "255, 200, 100,
// 0, 0, 0, 0, 0" gives A = {255, 200, 100, 0} and B all zero. The "−96" entries use a minus sign
// that the parser turns into a hyphen, so strtod reads them as negative.
inline constexpr const char* kScrollRows = R"TBL(
| "curelightwounds" | 2 | 0 | 1 | 2 | 1 | 8 | 5.0 | 100, 200, 255, 0, 86, 126, 250, −96 | 0.05 | 13 |
| "magicmissile" | 3 | 0 | 1 | 0 | 2 | 5 | 4.0 | 86, 126, 250, 0, 86, 126, 250, −96 | 0.15 | 9 |
| "acidarrow" | 4 | 0 | 2 | 0 | 2 | 8 | 5.0 | 80, 250, 80, 100, 100, 255, 100, −96 | 0.15 | 11 |
| "fireball" | 1 | 0 | 3 | 0 | 6 | 36 | 10.0 | 255, 200, 100, 0, 0, 0, 0, 0 | 0 | 12 |
| "burninghands" | 0 | 0 | 1 | 1 | 1 | 1 | 0.13 | 255, 200, 100, 0, 510, 310, 0, −96 | 0.05 | 10 |
| "frostmere" | 11 | 0 | 1 | 1 | 1 | 1 | 0.13 | 100, 200, 255, 0, 0, 310, 510, −96 | 0.05 | 14 |
| "circleofprotection" | 12 | 300 | 1 | 0 | 1 | 1 | 5.0 | 255, 200, 0, 0, 0, 0, 0, 0 | 0 | 15 |
| "meteorswarm" | 13 | 240 | 1 | 2 | 1 | 1 | 5.0 | 255, 200, 100, 0, 510, 310, 0, −96 | 0.05 | 16 |
)TBL";

// Feat catalogue rows, read in the order archer, sorceress, fighter, drow as classes 0 to 3. The
// columns are row index, name key, description key, maximum rank, base cost and feat bit number.
// Every row is also expected to be visible and to have no prerequisite mask. The row count must
// equal the count featCatalogue reports for the class, and an "END" name key must follow. The bit
// ties a feat to a spell template: IceArrow's 39 is the last column of the icearrow template row,
// and Accuracy's 2 matches the Accuracy template.
inline constexpr const char* kArcherRows = R"TBL(
| 0 | "Accuracy" | "AccuracyDesc" | 1 | 1 | 2 |
| 1 | "Targetting" | "TargettingDesc" | 1 | 1 | 1 |
| 2 | "ArcaneQuiver" | "ArcaneQuiverDesc" | 1 | 5 | 42 |
| 3 | "FlamingArrow" | "FlamingArrowDesc" | 5 | 2 | 5 |
| 4 | "IceArrow" | "IceArrowDesc" | 5 | 5 | 39 |
| 5 | "ShockArrow" | "ShockArrowDesc" | 5 | 10 | 38 |
| 6 | "MultiShot" | "MultiShotDesc" | 5 | 5 | 7 |
| 7 | "EnchantArrows" | "EnchantArrowsDesc" | 5 | 1 | 25 |
| 8 | "ExplodeArrow" | "ExplodeArrowDesc" | 5 | 5 | 6 |
| 9 | "knockback_name" | "KnockbackDesc" | 5 | 5 | 41 |
| 10 | "Dodge" | "DodgeDesc" | 5 | 1 | 17 |
| 11 | "DeflectMissiles" | "DeflectMissilesDesc" | 5 | 1 | 24 |
| 12 | "Endurance" | "EnduranceDesc" | 5 | 2 | 18 |
| 13 | "Toughness" | "ToughnessDesc" | 5 | 1 | 19 |
| 14 | "Willpower" | "WillpowerDesc" | 5 | 1 | 20 |
| 15 | "Meditation" | "MeditationDesc" | 5 | 1 | 21 |
| 16 | "Regeneration" | "RegenerationDesc" | 5 | 1 | 4 |
| 17 | "CombatReflexes" | "CombatReflexesDesc" | 5 | 2 | 22 |
| 18 | "DeathBlow" | "DeathBlowDesc" | 5 | 1 | 23 |
| 19 | "ImprovedCritical" | "ImprovedCriticalDesc" | 5 | 1 | 27 |
)TBL";

// Class 1 in the catalogue test, with the same columns as the archer rows. The keys differ from
// the template keys ("lightning_name" rather than "lightning"), so the link to a template is the
// last cell alone. For example, lightning_name's 35 is the lightning template's bit,
// coneofcold_name's 14 the coneofcold template's, and Otilukes_name's 40 the Otilukes template's.
// Shared feats such as Regeneration (bit 4) repeat the archer's rank, cost and bit.
inline constexpr const char* kSorceressRows = R"TBL(
| 0 | "magicmissile_name" | "magicmissile_desc" | 1 | 1 | 9 |
| 1 | "burninghands_name" | "burninghands_desc" | 5 | 1 | 10 |
| 2 | "acidarrow_name" | "acidarrow_desc" | 5 | 4 | 11 |
| 3 | "fireball_name" | "fireball_desc" | 5 | 8 | 12 |
| 4 | "coneofcold_name" | "coneofcold_desc" | 5 | 10 | 14 |
| 5 | "lightning_name" | "lightning_desc" | 2 | 12 | 35 |
| 6 | "Otilukes_name" | "Otilukes_desc" | 5 | 14 | 40 |
| 7 | "balllightning_name" | "balllightning_desc" | 5 | 16 | 36 |
| 8 | "circleofprotection_name" | "circleofprotection_desc" | 5 | 18 | 15 |
| 9 | "meteorswarm_name" | "meteorswarm_desc" | 1 | 22 | 16 |
| 10 | "mordensword_name" | "mordensword_desc" | 5 | 12 | 37 |
| 11 | "Regeneration" | "RegenerationDesc" | 5 | 1 | 4 |
| 12 | "Willpower" | "WillpowerDesc" | 5 | 1 | 20 |
| 13 | "Meditation" | "MeditationDesc" | 5 | 1 | 21 |
| 14 | "Accuracy" | "AccuracyDesc" | 1 | 1 | 2 |
| 15 | "Targetting" | "TargettingDesc" | 1 | 1 | 1 |
)TBL";

// Class 2, with the same columns. Each row index picks featTable[2][row] directly, so the order
// here must follow the compiled order. bullrush_name's bit 3, WhirlwindAttack_name's 31 and
// ClangeddinsFist_name's 33 match the last column of their spell templates.
inline constexpr const char* kFighterRows = R"TBL(
| 0 | "Dodge" | "DodgeDesc" | 5 | 1 | 17 |
| 1 | "Endurance" | "EnduranceDesc" | 5 | 2 | 18 |
| 2 | "Toughness" | "ToughnessDesc" | 5 | 1 | 19 |
| 3 | "bullrush_name" | "bullrush_desc" | 5 | 3 | 3 |
| 4 | "Accuracy" | "AccuracyDesc" | 1 | 1 | 2 |
| 5 | "Targetting" | "TargettingDesc" | 1 | 1 | 1 |
| 6 | "Willpower" | "WillpowerDesc" | 5 | 1 | 20 |
| 7 | "Meditation" | "MeditationDesc" | 5 | 1 | 21 |
| 8 | "Regeneration" | "RegenerationDesc" | 5 | 1 | 4 |
| 9 | "CombatReflexes" | "CombatReflexesDesc" | 5 | 2 | 22 |
| 10 | "DeathBlow" | "DeathBlowDesc" | 5 | 1 | 23 |
| 11 | "ImprovedCritical" | "ImprovedCriticalDesc" | 5 | 1 | 27 |
| 12 | "CloseQuarters" | "CloseQuartersDesc" | 5 | 2 | 28 |
| 13 | "ImprovedBlock" | "ImprovedBlockDesc" | 1 | 5 | 29 |
| 14 | "ShieldExpert" | "ShieldExpertDesc" | 5 | 2 | 30 |
| 15 | "WhirlwindAttack_name" | "WhirlwindAttackDesc" | 1 | 9 | 31 |
| 16 | "ClangeddinsFist_name" | "ClangeddinDesc" | 1 | 10 | 33 |
)TBL";

// Class 3, with the same columns. It shares keys and bits with other classes, for example
// Otilukes_name with bit 40, also listed for the sorceress, and knockback_name with bit 41, also
// listed for the archer. Each class's copy is checked on its own, so a change to one class's rank
// or cost must be pasted in that class's table only.
inline constexpr const char* kDrowRows = R"TBL(
| 0 | "knockback_name" | "KnockbackDesc" | 5 | 5 | 41 |
| 1 | "Otilukes_name" | "Otilukes_desc" | 5 | 14 | 40 |
| 2 | "Dodge" | "DodgeDesc" | 5 | 1 | 17 |
| 3 | "DeflectMissiles" | "DeflectMissilesDesc" | 5 | 1 | 24 |
| 4 | "Endurance" | "EnduranceDesc" | 5 | 2 | 18 |
| 5 | "Toughness" | "ToughnessDesc" | 5 | 1 | 19 |
| 6 | "Willpower" | "WillpowerDesc" | 5 | 1 | 20 |
| 7 | "Meditation" | "MeditationDesc" | 5 | 1 | 21 |
| 8 | "Regeneration" | "RegenerationDesc" | 5 | 1 | 4 |
| 9 | "CombatReflexes" | "CombatReflexesDesc" | 5 | 2 | 22 |
| 10 | "DeathBlow" | "DeathBlowDesc" | 5 | 1 | 23 |
| 11 | "ImprovedCritical" | "ImprovedCriticalDesc" | 5 | 1 | 27 |
| 12 | "ImprovedBlock" | "ImprovedBlockDesc" | 1 | 5 | 29 |
)TBL";

// Per-class starting values: class index, six ability scores, hit points, mana, and three level
// counters in one comma cell. The hit point and mana cells are read with atoi, which stops at the
// first non-digit. So class 3's "165 (maximum 165)" yields 165, and the note in parentheses never
// reaches the comparison. The counter cell must list at least three numbers.
inline constexpr const char* kClassDefaultRows = R"TBL(
| 0 | 17 | 11 | 13 | 15 | 14 | 11 | 14 | 10 | 2, 0, 0 |
| 1 | 13 | 17 | 12 | 14 | 13 | 15 | 12 | 16 | 0, 0, 2 |
| 2 | 18 | 10 | 11 | 12 | 15 | 10 | 15 | 8 | 2, 0, 0 |
| 3 | 13 | 17 | 17 | 20 | 15 | 14 | 165 (maximum 165) | 57 (maximum 57) | 2, 0, 0 |
)TBL";

// Each row names a compiled modifier table in backticks (the name, backticks included, is the
// lookup key), then a description cell the test ignores, then the entries in table order with
// their count in the final parentheses. A "level n" entry is a plain level number, "level a to b"
// expands to every level from a to b, and other words map to ItemMod flags. The count is checked
// before the values: the weapon row's 5 levels, 5 levels again and 15 flag words give 25. Only the
// last parenthesis is the count, so "(bit 40)" stays part of its word.
inline constexpr const char* kModifierTableRows = R"TBL(
| `ringModifierTable` | rings and amulets (any difficulty) | protection, dexterity, constitution, strength, intelligence, health regeneration, magic regeneration (7) |
| `weaponModifierTable` | weapons, difficulty 0–2 | level 1, 2, 3, 4, 5, level 1, 2, 3, 4, 5, fire, fire burst, ice, ice burst, shock, disruption, keen, defense, wounding, shock burst, maximised damage (bit 40), fine, masterwork, adamantine, mithril (25) |
| `weaponModifierTableTop` | weapons, difficulty 3 | level 1 to 15, fire, fire burst, ice, ice burst, shock, disruption, keen, defense, wounding, shock burst, maximised damage, fine, masterwork, adamantine, mithril (30) |
| `armorModifierTable` | armour and shields, difficulty 0–2 | level 1 to 5 (5) |
| `armorModifierTableTop` | armour and shields, difficulty 3 | level 1 to 15 (15) |
)TBL";

// One prose line rather than a bar table. The test keeps only the text between the first "): " and
// " (entry", so the "41" and "int32" of the lead-in and the closing note are never read as
// thresholds. The rest is scanned for numbers, with words like "then" stepped over. It must give
// exactly kExperienceLevels values, the last being 99999999.
inline constexpr const char* kExperienceText = R"TBL(
`ExperienceTable`: 41 int32 thresholds indexed by `earnedLevel` (a hero at earned level n levels up when its experience reaches entry n): 0, 1000, 3000, 6000, 10000, 15000, 21000, 28000, 36000, 45000, 55000, 66000, 78000, 91000, 105000, 120000, 136000, 153000, 171000, 190000, 220000, 241000, 263000, 286000, 310000, 335000, 361000, 388000, 417000, 447000, 478000, 510000, 543000, 576000, 610000, 645000, 681000, 718000, 756000, 795000, then 99999999 (entry 40, never reached in practice). Note the irregular steps (190000 to 220000, 388000 to 417000, 543000 to 576000).
)TBL";

// The melee chain tables by weapon style (and the drow hero's own row).
inline constexpr const char* kMeleeChainRows = R"TBL(
| 0 one-handed | 4 | 0, 16, 34, 58, 94 | 0.333, 0.667, 1.067, 1.667 | the hit frames, divided by the speed |
| 1 "dhs" | 3 | 0, 19, 52, 88 | 0.433, 0.967, 1.633 | 0, 19, 52, 88 |
| 2 "dha" | 3 | 0, 22, 54, 82 | 0.533, 1.067, 1.7 | 0, 22, 54, 82 |
| 3 "l" | 4 | 0, 16, 34, 58, 94 | 0.333, 0.667, 1.067, 1.667 | 0, 16, 34, 58, 94 |
| 5 no weapon | 1 | 0, 12 | 0.32 | 0, 12 |
| class 3 | 5 | 0, 16, 34, 55, 82, 112 | 0.333, 0.667, 1.067, 1.467, 2.0 | 0, 16, 34, 55, 82, 112 |
)TBL";

// The swing lunges by class, for styles 2, 1, 0 and 3.
inline constexpr const char* kLungeRows = R"TBL(
| 0 | 48.4 (frames 40.02–96) | 48.34 (40.02–90) | 77.656 (25.98–97.98) | 77.258 (25.98–97.98) |
| 1 | 48.4 (40.02–96) | 48.34 (40.02–90) | 67 (25.98–97.98) | 59.5 (25.98–97.98) |
| 2 | 28.203 (40.02–96) | 29.26 (40.02–90) | 54.096 (25.98–97.98) | 45.252 (25.98–97.98) |
| 3 | 62.707 (frames 25.98–112.02), any style | | | |
)TBL";

// The detail box's next-rank lines: feat bit | rank | value text | unit key, with the texts
// "damagePerSecond" "%d/s", "LongerDuration" "+%d", "LongersDuration" "+%d more", "Arrows"
// "%d arrows", "meteor_explain" "%d-%d each", "SpeedIncreases" "faster", "chainlightning_name"
// "Chain" and "lightning_name" "Lightning".
inline constexpr const char* kNextRankRows = R"TBL(
37 | 0 | 1-20 | Dmg
37 | 2 | 1-60 | Dmg
10 | 0 | 14/s |
10 | 1 | 17/s |
36 | 0 | 36/s |
36 | 2 | 108/s |
14 | 0 | 18/s |
14 | 3 | 27/s |
11 | 0 | 8-18 | Dmg
11 | 1 | 13-23 | Dmg
40 | 0 | 1-20 | Dmg
40 | 2 | 1-30 | Dmg
15 | 0 | +1 |
15 | 1 | +2 more |
17 | 0 | +1 | ArmorBonus
18 | 1 | +15 | Pounds
19 | 0 | +3 | HitPoints
3 | 0 | 13-21 | Dmg
3 | 2 | 23-31 | Dmg
33 | 0 | 1-40 | Dmg
7 | 0 | 2 arrows |
7 | 1 | 3 arrows |
16 | 0 | 1-40 each |
20 | 0 | +5 | Mana
21 | 0 | 125% |
21 | 2 | 175% |
4 | 0 | 150% |
4 | 1 | 200% |
22 | 0 | faster |
23 | 0 | +2 | Dmg
23 | 3 | +8 | Dmg
27 | 0 | 5% |
27 | 4 | 25% |
28 | 0 | +1/+1 |
28 | 1 | +2/+2 |
30 | 0 | +1 |
30 | 1 | +2 |
25 | 0 | +1 | Dmg
25 | 4 | +5 | Dmg
6 | 0 | 1-15 | Dmg
6 | 2 | 1-25 | Dmg
12 | 0 | 10-25 | Dmg
12 | 3 | 10-40 | Dmg
5 | 0 | 15-20 | Dmg
5 | 2 | 25-34 | Dmg
38 | 0 | 30-48 | Dmg
38 | 1 | 35-59 | Dmg
39 | 0 | 20-26 | Dmg
39 | 3 | 35-56 | Dmg
41 | 0 | 1-10 | Dmg
41 | 1 | 1-17 | Dmg
24 | 0 | 5% |
24 | 2 | 15% |
35 | 0 | Lightning |
35 | 1 | Chain |
)TBL";

// The shops' fixed stock lists as the design lists them, one list per line: level, bag.
inline constexpr const char* kFixedStockLists = R"TBL(
tavern | weapons | "arrows", "club+fine", "dagger", "handaxe", "halberd", "spear+1", "warhammer", "shortbow", "shortbow+rusty", "shortsword+2", "battleaxe", "ltMace+fine", "staff+masterwork", "longsword+1+fire", "battleaxe+fireburst+1", "bastardsword+1+ice", "shortbow+masterwork+1"
tavern | armour | "steelshield", "paddedarmor", "paddedboots", "paddedgloves", "paddedhelmet", "leatherarmor", "leatherboots", "leathergloves", "leatherhelmet", "sleatherarmor", "sleatherboots", "sleathergloves", "sleatherhelmet", "scalemail", "scaleboots", "scalegloves", "scalehelmet"
tavern | magic | "healingpotion", "recallpotion", "rejuvpotion", "ring+protection+1", "amulet+dexterity+1"
minecamp | weapons | "arrows", "dagger+mithril+iceburst", "morningstar+fine", "handaxe+mithril", "battleaxe+fine", "longsword+fine", "ltMace+masterwork+fire", "shortsword+ice", "warhammer+masterwork+ice+2", "morningstar+masterwork+1+disruption", "shortbow+fine+2", "spear+fine+3", "longsword+masterwork+1+fireburst", "staff+mithril+fireburst", "battleaxe+masterwork+iceburst+2", "halberd+mithral+defense+4", "shortbow+masterwork+2+ice", "scimitar+mithril+2", "greatsword+masterwork+speed"
minecamp | armour | "steelshield+2", "paddedarmor+3", "paddedboots+2", "paddedgloves+1", "paddedhelmet+2", "leatherarmor+1", "leatherboots+1", "leathergloves+2", "leatherhelmet+1", "sleatherarmor+1", "sleatherboots+1", "sleathergloves+1", "sleatherhelmet+1", "scalemail", "scaleboots", "scalegloves", "scalehelmet", "chainmail", "chainboots", "chainhelmet", "chaingloves", "scalemail+elven+2"
minecamp | magic | "healingpotion", "recallpotion", "rejuvpotion", "amulet+strength+1", "ring+constitution+1", "amulet+dexterity+1", "amulet+dexterity+2", "amulet+intelligence+2", "ring+protection+3"
swamp1 | weapons | "arrows", "shortsword+adamantine+2", "morningstar+masterwork+1", "greataxe+mithril+1", "battleaxe+masterwork+2+iceburst", "scimitar+masterwork+2+speed", "longsword+masterwork+1", "ltMace+mithril+fireburst+2", "shortsword+ice+3", "warhammer+masterwork+shock+3", "morningstar+mithril+1+fireburst", "shortbow+masterwork+4", "spear+masterwork+3+speed", "longsword+mithril+1+iceburst", "staff+mithril+shockburst+1", "battleaxe+mithril+shockburst+3", "halberd+adamantine+speed+3", "shortbow+mithril+3+iceburst", "bastardsword+adamantine+2", "morningstar+mithril+disruption+3"
swamp1 | armour | "scalemail+1", "scaleboots+1", "scalegloves+1", "scalehelmet+1", "chainmail", "chainboots", "chainhelmet", "chaingloves", "chainmail+2", "chainboots+2", "chainhelmet+1", "chaingloves+1", "hplatemail", "hplateboots", "hplategloves", "hplatehelmet", "platemail", "plateboots", "plategloves", "platehelmet"
swamp1 | magic | "exhealingpotion", "recallpotion", "exrejuvpotion", "ring+strength+3", "amulet+constitution+3", "amulet+dexterity+2", "ring+dexterity+4", "amulet+intelligence+4", "amulet+protection+4"
)TBL";

// The spell types with their casting modes and the catalogue entries that carry them.
inline constexpr const char* kSpellTypeRows = R"TBL(
| 0 | burninghands | 1 | channelled cone |
| 1 | fireball | 0 | `Sparks` bolt |
| 2 | curelightwounds | 2 | heal over time |
| 3 | magicmissile | 0 | `MagicMissile` bolts |
| 4 | acidarrow | 0 | `MelfsAcidArrow` bolt |
| 5 | bullrush | 0 | rush state 8 |
| 6, 7, 8, 20, 21 | flamingarrow, explodingarrow, multishot, shockarrow, icearrow | 0 | arm the next arrow |
| 9 | infernoarrow | 0 | no effect (cast animation only) |
| 11 | coneofcold | 1 | channelled cone |
| 12 | circleofprotection | 0 | damaging ring of fire |
| 13 | meteorswarm | 2 | meteors |
| 14 | WhirlwindAttack | 0 | whirlwind state 9 |
| 15 | ClangeddinsFist | 0 | quake state 10 |
| 16 | lightning | 1 | channelled bolt |
| 17 | balllightning | 0 | `BallLightning` |
| 18 | powerattack | 0 | no effect (cast animation only) |
| 19 | mordensword | 0 | `QuilletBlade` |
| 22 | Otilukes | 0 | `IceBall` |
| 23 | knockback | 0 | repulsion blast |
)TBL";
