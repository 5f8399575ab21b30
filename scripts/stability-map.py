"""Draws the stability map from the CSV of scripts/stability-map.sh and prints its summary table.

Usage: stability-map.py CSV PNG STEPS TOLERANCE

Left, per key: the step at which the sheet blew up for each number of presses (across) and each
solve (down), "stable" where it ran all STEPS steps. Right: the cost of a step in that cell, as the
sweeps it did on average; the time of a sweep and of the rest of a step is in the README. The
median time per step is in the CSV too, but the cells run side by side on a shared machine, so
it is a rough figure; the sweeps are exact.
"""
import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.colors as colors  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402

KEY_NAMES = {
    "A": "A: STRETCH_KS x 1.1 a press",
    "V": "V: SHEAR_KS x 1.1 a press",
    "X": "X: particle mass / 1.1 a press",
}


def read_cells(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def solve_label(solve, tolerance):
    return f"tol {tolerance}" if solve == "tol" else f"{solve} sweeps"


def grid(cells, key, solves, presses, field):
    values = {(c["solve"], int(c["presses"])): c[field] for c in cells if c["key"] == key}
    return [[values[(s, p)] for p in presses] for s in solves]


def draw(cells, png, steps, tolerance):
    keys = list(dict.fromkeys(c["key"] for c in cells))
    solves = list(dict.fromkeys(c["solve"] for c in cells))
    presses = sorted({int(c["presses"]) for c in cells})
    fig, axes = plt.subplots(len(keys), 2, figsize=(19, 3.2 * len(keys)), squeeze=False)
    outcome_colours = plt.get_cmap("autumn")
    outcome_norm = colors.LogNorm(vmin=10, vmax=steps)
    cost_colours = plt.get_cmap("Blues")
    cost_norm = colors.LogNorm(vmin=min(float(c["mean_sweeps"]) for c in cells),
                               vmax=max(float(c["mean_sweeps"]) for c in cells))
    for row, key in enumerate(keys):
        blown = grid(cells, key, solves, presses, "blew_up_at")
        cost = grid(cells, key, solves, presses, "mean_sweeps")
        left, right = axes[row]
        stable_colour = (0.55, 0.8, 0.55)
        for i, solve in enumerate(solves):
            for j, p in enumerate(presses):
                step = int(blown[i][j])
                face = stable_colour if step == 0 else outcome_colours(outcome_norm(step))
                left.add_patch(plt.Rectangle((j - 0.5, i - 0.5), 1, 1, color=face))
                left.text(j, i, "stable" if step == 0 else str(step), ha="center", va="center",
                          fontsize=6)
                # A cell that blew up did its sweeps on a sheet flying apart: drawn faint.
                sweeps = float(cost[i][j])
                right.add_patch(plt.Rectangle((j - 0.5, i - 0.5), 1, 1,
                                              color=cost_colours(0.1 + 0.6 * cost_norm(sweeps)),
                                              alpha=1.0 if step == 0 else 0.3))
                right.text(j, i, f"{sweeps:.0f}", ha="center", va="center", fontsize=7,
                           color="black" if step == 0 else "grey")
        for axis, title in ((left, f"step of the blow-up (stable: none in {steps} steps)"),
                            (right, "sweeps per step, mean (faint: blew up)")):
            axis.set_xlim(-0.5, len(presses) - 0.5)
            axis.set_ylim(len(solves) - 0.5, -0.5)
            axis.set_xticks(range(len(presses)), [str(p) for p in presses], fontsize=8)
            axis.set_yticks(range(len(solves)), [solve_label(s, tolerance) for s in solves],
                            fontsize=8)
            axis.set_xlabel("presses of " + key, fontsize=8)
            axis.set_title(f"{KEY_NAMES.get(key, key)}: {title}", fontsize=9)
    fig.tight_layout()
    fig.savefig(png, dpi=80)


def summary(cells, steps, tolerance):
    """Per key and solve: the most presses that stay stable, and the blow-up of one more."""
    keys = list(dict.fromkeys(c["key"] for c in cells))
    solves = list(dict.fromkeys(c["solve"] for c in cells))
    print("| Solve | " + " | ".join(f"{k}: stable up to" for k in keys) + " | sweeps a step |")
    print("|---|" + "---|" * (len(keys) + 1))
    for solve in solves:
        row = [solve_label(solve, tolerance)]
        for key in keys:
            mine = sorted((int(c["presses"]), int(c["blew_up_at"]))
                          for c in cells if c["key"] == key and c["solve"] == solve)
            stable = -1
            for p, blown in mine:
                if blown != 0:
                    break
                stable = p
            following = [b for p, b in mine if p == stable + 1]
            if stable == mine[-1][0]:
                row.append(f"{stable} (all)")
            elif stable < 0:
                row.append(f"none (0: step {following[0]})")
            else:
                row.append(f"{stable} ({stable + 1}: step {following[0]})")
        stable = [float(c["mean_sweeps"]) for c in cells
                  if c["solve"] == solve and c["blew_up_at"] == "0"]
        low, high = min(stable), max(stable)
        row.append(f"{low:.0f}" if round(low) == round(high) else f"{low:.0f} to {high:.0f}")
        print("| " + " | ".join(row) + " |")


def main():
    path, png, steps, tolerance = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    cells = read_cells(path)
    draw(cells, png, steps, tolerance)
    summary(cells, steps, tolerance)


if __name__ == "__main__":
    main()
