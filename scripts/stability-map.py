"""Draws the stability map from the table of scripts/stability-map.sh and prints its summaries.

For each key one picture, OUT/stability-KEY.png, drawn 900 pixels wide so that it reads at the
width a page shows it: above, each cell in the colour of its grade, the step written into those
that diverged; below, the CPU time of a step in milliseconds in that cell (its lintor-bench's
user and system time over its steps), on a colour scale beside it, grey where the sheet diverged
and so ran only a few steps of a sheet flying apart, whose time says nothing about the solve. CPU time rather than the clock, as the cells run side by side on a
shared machine, where the clock measures the load as much as the solve.

Prints two Markdown tables: per solve, the most presses of each key that stay smooth; per key and
run of press counts, the fewest sweeps that are smooth from there up, and beside it what the
tolerances and the strain limit cost there.
"""
import argparse
import csv
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ of debian_python in the tree
import debian_python  # noqa: E402

debian_python.need("matplotlib")
import matplotlib  # noqa: E402

matplotlib.use("Agg")
import matplotlib.colors as colors  # noqa: E402
import matplotlib.patches as patches  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.ticker as ticker  # noqa: E402
import matplotlib.transforms as transforms  # noqa: E402
from matplotlib.cm import ScalarMappable  # noqa: E402
from mpl_toolkits.axes_grid1 import make_axes_locatable  # noqa: E402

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
LEGEND_DROP_INCHES = 0.55  # from the upper panel's bottom to its legend, below its axis title
DIVERGED_TILE = "#d9d9d9"  # a diverged cell's tile in the cost panel
DIVERGED_TEXT = "#737373"
# The cost panel's colours: the middle of matplotlib's Blues, light enough for black figures.
COST_COLOURS = colors.LinearSegmentedColormap.from_list(
    "costs", [plt.get_cmap("Blues")(0.1 + 0.6 * i / 255) for i in range(256)])
SCALE_WIDTH = "2.5%"  # of the panel's width, the colour scale beside the cost panel
# The times the scale may mark, in ms: those within its range are written as they are.
SCALE_TICKS = [m * 10.0 ** e for e in range(-2, 4) for m in (1, 1.5, 2, 3, 5, 7)]
LIMIT_SUFFIX = "+limit"  # a solve of --solves with the strain limit (its band may follow)


def read_cells(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def solve_label(solve):
    base, _, band = solve.partition(LIMIT_SUFFIX)
    label = f"tolerance {base[3:]}" if base.startswith("tol") else f"{base} sweeps"
    if solve.endswith(LIMIT_SUFFIX):
        return label + " + limit"
    return label + f" + limit {band}" if band else label


def axes_of_map(axis, solves, presses, key, title):
    axis.set_xlim(-0.5, len(presses) - 0.5)
    axis.set_ylim(len(solves) - 0.5, -0.5)
    axis.set_xticks(range(len(presses)), [str(p) for p in presses], fontsize=FONT)
    axis.set_yticks(range(len(solves)), [solve_label(s) for s in solves], fontsize=FONT)
    axis.set_xlabel(f"presses of {key}", fontsize=FONT)
    axis.set_ylabel("solve", fontsize=FONT)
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
    height = 2 * ROW_INCHES * len(solves) + 3.0
    fig, (grades, costs) = plt.subplots(2, 1, figsize=(WIDTH_PX / DPI, height))
    for i, solve in enumerate(solves):
        for j, p in enumerate(presses):
            cell = mine[(solve, p)]
            grade = cell["grade"]
            grades.add_patch(plt.Rectangle((j - 0.5, i - 0.5), 1, 1, color=GRADE_COLOURS[grade],
                                           ec="white", lw=1))
            if grade == "diverged":
                grades.text(j, i, cell["diverged_at"], ha="center", va="center",
                            fontsize=FONT - 2, color="white")
            ms = float(cell["cpu_ms"])
            diverged = grade == "diverged"
            costs.add_patch(plt.Rectangle((j - 0.5, i - 0.5), 1, 1, ec="white", lw=1,
                                          color=DIVERGED_TILE if diverged
                                          else COST_COLOURS(cost_norm(ms))))
            costs.text(j, i, f"{ms:.2f}" if ms < 10 else f"{ms:.1f}", ha="center", va="center",
                       fontsize=FONT - 2, color=DIVERGED_TEXT if diverged else "black")
    name = KEY_NAMES.get(key, "")
    axes_of_map(grades, solves, presses, key,
                f"{key}{' (' + name + ')' if name else ''}: the grade after {steps} steps")
    labels = {"diverged": "diverged, at the step written in"}
    grades.legend(handles=[patches.Patch(color=c, label=labels.get(g, g))
                           for g, c in GRADE_COLOURS.items()],
                  loc="upper center", bbox_to_anchor=(0.5, 0), ncol=len(GRADE_COLOURS),
                  bbox_transform=grades.transAxes + transforms.ScaledTranslation(
                      0, -LEGEND_DROP_INCHES, fig.dpi_scale_trans),
                  fontsize=FONT, frameon=False, borderaxespad=0, handlelength=1.5)
    axes_of_map(costs, solves, presses, key,
                "the CPU time of a step in ms (grey: diverged, a time that says nothing of the "
                "solve)")
    # The scale beside the lower panel, and as wide a gap beside the upper, so that the
    # panels' columns stay one above the other.
    scale = make_axes_locatable(costs).append_axes("right", size=SCALE_WIDTH, pad=0.1)
    make_axes_locatable(grades).append_axes("right", size=SCALE_WIDTH, pad=0.1).set_axis_off()
    bar = fig.colorbar(ScalarMappable(norm=cost_norm, cmap=COST_COLOURS), cax=scale)
    bar.set_label("CPU time of a step (ms), log scale", fontsize=FONT)
    bar.ax.yaxis.set_minor_locator(ticker.NullLocator())
    bar.set_ticks([t for t in SCALE_TICKS if cost_norm.vmin <= t <= cost_norm.vmax])
    bar.ax.yaxis.set_major_formatter(ticker.FormatStrFormatter("%g"))
    bar.ax.tick_params(labelsize=FONT - 1)
    fig.tight_layout()
    save(fig, path)
    plt.close(fig)


def draw(cells, out, steps):
    keys = list(dict.fromkeys(c["key"] for c in cells))
    solves = list(dict.fromkeys(c["solve"] for c in cells))
    presses = sorted({int(c["presses"]) for c in cells})
    # The scale spans the cells that did not diverge: the others are grey.
    times = [float(c["cpu_ms"]) for c in cells if c["grade"] != "diverged"] or \
        [float(c["cpu_ms"]) for c in cells]
    cost_norm = colors.LogNorm(vmin=min(times), vmax=max(max(times), min(times) * 1.01))
    for key in keys:
        draw_key(cells, key, solves, presses, steps, cost_norm, f"{out}/stability-{key}.png")


def spread(cells, field, decimals):
    """The range of a field over cells, "-" for none."""
    values = [float(c[field]) for c in cells]
    if not values:
        return "-"
    low, high = f"{min(values):.{decimals}f}", f"{max(values):.{decimals}f}"
    return low if low == high else f"{low} to {high}"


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
        row.append(spread([c for c in cells if c["solve"] == solve and c["grade"] == "smooth"],
                          "cpu_ms", 2))
        print("| " + " | ".join(row) + " |")


def fewest_smooth(cells, counts):
    """The fewest sweeps of `counts` from which on every count of them is smooth in all of
    cells (one key, a run of press counts); None when the most of them is not."""
    fewest = None
    for count in sorted(counts, key=int, reverse=True):
        if any(c["grade"] != "smooth" for c in cells if c["solve"] == counts[count]):
            break
        fewest = count
    return fewest


def choosing(cells, keys, presses):
    """Per key and run of press counts with the same fewest fixed count that is smooth from there
    up: that count and its time, each tolerance's time where all its cells are smooth, and the
    fewest sweeps that are smooth from there up with the strain limit."""
    solves = list(dict.fromkeys(c["solve"] for c in cells))
    fixed = {s: s for s in solves if s.isdigit()}
    limited = {s[:-len(LIMIT_SUFFIX)]: s for s in solves
               if s.endswith(LIMIT_SUFFIX) and s[:-len(LIMIT_SUFFIX)].isdigit()}
    tolerances = [s for s in solves if s.startswith("tol") and LIMIT_SUFFIX not in s]
    columns = ["Key", "Presses", "Fewest sweeps, smooth from there up", "ms a step"]
    columns += [f"{solve_label(t)}: ms a step" for t in tolerances]
    columns += ["With the strain limit: fewest sweeps, ms a step"] if limited else []
    print("| " + " | ".join(columns) + " |")
    print("|" + "---|" * len(columns))
    for key in keys:
        runs = []
        for p in presses:
            mine = [c for c in cells if c["key"] == key and int(c["presses"]) == p]
            fewest = fewest_smooth(mine, fixed)
            if runs and runs[-1][2] == fewest:
                runs[-1][1] = p
            else:
                runs.append([p, p, fewest])
        for first, last, fewest in runs:
            run = [c for c in cells if c["key"] == key and first <= int(c["presses"]) <= last]
            span = str(first) if first == last else f"{first}-{last}"
            row = [key, span, fewest or "none",
                   spread([c for c in run if c["solve"] == fewest], "cpu_ms", 2)]
            for t in tolerances:
                mine = [c for c in run if c["solve"] == t]
                smooth = all(c["grade"] == "smooth" for c in mine)
                row.append(spread(mine, "cpu_ms", 2) if smooth else "not all smooth")
            if limited:
                count = fewest_smooth(run, limited)
                row.append(f"{count}, {spread([c for c in run if c['solve'] == limited[count]], 'cpu_ms', 2)}"
                           if count else "none")
            print("| " + " | ".join(row) + " |")


class UsageFormatter(argparse.HelpFormatter):
    """The usage line as every script of scripts/ writes it, "Usage: ..."."""

    def add_usage(self, usage, actions, groups, prefix=None):
        super().add_usage(usage, actions, groups, "Usage: " if prefix is None else prefix)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=UsageFormatter)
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
    choosing(cells, keys, presses)


if __name__ == "__main__":
    main()
