"""Draws the stability map from the table of scripts/stability-map.sh and prints its summaries.

For each key one picture, OUT/stability-KEY.png, drawn 900 pixels wide so that it reads at the
width a page shows it: above, each cell in the colour of its grade, the step written into those
that diverged; below, the median time of a step in milliseconds in that cell, faint where the
sheet diverged and so ran only a few steps of a sheet flying apart. The times are those of cells
that ran side by side, so they compare cells of one map rather than give the cost on an idle
machine; the sweeps a step in the table are exact.

Prints two Markdown tables: per solve, the most presses of each key that stay smooth; per key,
the cheapest smooth solve for each run of press counts.
"""
import argparse
import csv
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.colors as colors  # noqa: E402
import matplotlib.patches as patches  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402

KEY_NAMES = {
    "A": "STRETCH_KS x 1.1 a press",
    "V": "SHEAR_KS x 1.1 a press",
    "X": "particle mass / 1.1 a press",
}
GRADE_COLOURS = {
    "smooth": "#4daf4a",
    "rough": "#ffbf3f",
    "diverged": "#e41a1c",
}
WIDTH_PX = 900
DPI = 100
ROW_INCHES = 0.32  # the height of one solve's row of cells
FONT = 10


def read_cells(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def solve_label(solve):
    if solve.startswith("tol"):
        return f"tolerance {solve[3:]}"
    return f"{solve} sweeps"


def axes_of_map(axis, solves, presses, key, title):
    axis.set_xlim(-0.5, len(presses) - 0.5)
    axis.set_ylim(len(solves) - 0.5, -0.5)
    axis.set_xticks(range(len(presses)), [str(p) for p in presses], fontsize=FONT)
    axis.set_yticks(range(len(solves)), [solve_label(s) for s in solves], fontsize=FONT)
    axis.set_xlabel(f"presses of {key}", fontsize=FONT)
    axis.set_title(title, fontsize=FONT + 1, loc="left")
    axis.tick_params(length=0)
    for side in axis.spines.values():
        side.set_visible(False)


def save(fig, path):
    """Writes the picture as a temporary beside it and renames it into place."""
    temporary = f"{os.path.dirname(path) or '.'}/.{os.path.basename(path)}.{os.getpid()}.tmp"
    fig.savefig(temporary, dpi=DPI, format="png")
    os.replace(temporary, path)


def draw_key(cells, key, solves, presses, steps, cost_norm, path):
    mine = {(c["solve"], int(c["presses"])): c for c in cells if c["key"] == key}
    height = 2 * ROW_INCHES * len(solves) + 2.6
    fig, (grades, costs) = plt.subplots(2, 1, figsize=(WIDTH_PX / DPI, height))
    cost_colours = plt.get_cmap("Blues")
    for i, solve in enumerate(solves):
        for j, p in enumerate(presses):
            cell = mine[(solve, p)]
            grade = cell["grade"]
            grades.add_patch(plt.Rectangle((j - 0.5, i - 0.5), 1, 1, color=GRADE_COLOURS[grade],
                                           ec="white", lw=1))
            if grade == "diverged":
                grades.text(j, i, cell["diverged_at"], ha="center", va="center",
                            fontsize=FONT - 2, color="white")
            ms = float(cell["median_ms"])
            faint = grade == "diverged"
            costs.add_patch(plt.Rectangle((j - 0.5, i - 0.5), 1, 1, ec="white", lw=1,
                                          color=cost_colours(0.1 + 0.6 * cost_norm(ms)),
                                          alpha=0.3 if faint else 1.0))
            costs.text(j, i, f"{ms:.2f}" if ms < 10 else f"{ms:.1f}", ha="center", va="center",
                       fontsize=FONT - 2, color="grey" if faint else "black")
    name = KEY_NAMES.get(key, "")
    axes_of_map(grades, solves, presses, key,
                f"{key}{': ' + name if name else ''}: the grade after {steps} steps"
                " (diverged: at the step written in)")
    grades.legend(handles=[patches.Patch(color=c, label=g) for g, c in GRADE_COLOURS.items()],
                  loc="upper center", bbox_to_anchor=(0.5, -0.32), ncol=len(GRADE_COLOURS),
                  fontsize=FONT, frameon=False)
    axes_of_map(costs, solves, presses, key,
                "median time of a step in ms (faint: diverged)")
    fig.tight_layout()
    save(fig, path)
    plt.close(fig)


def draw(cells, out, steps):
    keys = list(dict.fromkeys(c["key"] for c in cells))
    solves = list(dict.fromkeys(c["solve"] for c in cells))
    presses = sorted({int(c["presses"]) for c in cells})
    times = [float(c["median_ms"]) for c in cells]
    cost_norm = colors.LogNorm(vmin=min(times), vmax=max(max(times), min(times) * 1.01))
    for key in keys:
        draw_key(cells, key, solves, presses, steps, cost_norm, f"{out}/stability-{key}.png")


def grade_text(cell):
    if cell["grade"] == "diverged":
        return f"diverged at step {cell['diverged_at']}"
    return cell["grade"]


def smooth_up_to(cells, keys, solves):
    """Per solve: the most presses of each key that, with all fewer, stay smooth."""
    print("| Solve | " + " | ".join(f"{k}: smooth up to" for k in keys) +
          " | ms a step, smooth cells |")
    print("|---|" + "---|" * (len(keys) + 1))
    for solve in solves:
        row = [solve_label(solve)]
        for key in keys:
            mine = sorted((int(c["presses"]), c) for c in cells
                          if c["key"] == key and c["solve"] == solve)
            first_not = next(((p, c) for p, c in mine if c["grade"] != "smooth"), None)
            if first_not is None:
                row.append(f"{mine[-1][0]} (all)")
            elif first_not[0] == mine[0][0]:
                row.append(f"none ({first_not[0]}: {grade_text(first_not[1])})")
            else:
                row.append(f"{first_not[0] - 1} ({first_not[0]}: {grade_text(first_not[1])})")
        times = [float(c["median_ms"]) for c in cells
                 if c["solve"] == solve and c["grade"] == "smooth"]
        row.append(f"{min(times):.2f} to {max(times):.2f}" if times else "-")
        print("| " + " | ".join(row) + " |")


def cheapest_smooth(cells, keys, presses):
    """Per key and run of press counts: the solve with the lowest median time among the smooth."""
    print("| Key | Presses | Cheapest smooth solve | ms a step |")
    print("|---|---|---|---|")
    for key in keys:
        runs = []
        for p in presses:
            smooth = [c for c in cells if c["key"] == key and int(c["presses"]) == p
                      and c["grade"] == "smooth"]
            best = min(smooth, key=lambda c: float(c["median_ms"]))["solve"] if smooth else None
            if runs and runs[-1][2] == best:
                runs[-1][1] = p
            else:
                runs.append([p, p, best])
        for first, last, best in runs:
            span = str(first) if first == last else f"{first}-{last}"
            times = [float(c["median_ms"]) for c in cells if c["key"] == key
                     and c["solve"] == best and first <= int(c["presses"]) <= last]
            label = solve_label(best) if best else "none smooth"
            cost = f"{min(times):.2f} to {max(times):.2f}" if times else "-"
            print(f"| {key} | {span} | {label} | {cost} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("table", help="the map's stability.csv")
    parser.add_argument("out", help="the folder to draw stability-KEY.png into")
    parser.add_argument("--steps", type=int, required=True, help="the steps a cell ran at most")
    arguments = parser.parse_args()
    cells = read_cells(arguments.table)
    draw(cells, arguments.out, arguments.steps)
    keys = list(dict.fromkeys(c["key"] for c in cells))
    solves = list(dict.fromkeys(c["solve"] for c in cells))
    presses = sorted({int(c["presses"]) for c in cells})
    smooth_up_to(cells, keys, solves)
    print()
    cheapest_smooth(cells, keys, presses)


if __name__ == "__main__":
    main()
