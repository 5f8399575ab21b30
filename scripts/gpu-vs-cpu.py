"""Usage: python3 scripts/gpu-vs-cpu.py CSV PNG

Draws docs/gpu-vs-cpu.png from the CSV of scripts/compare-gpu-cpu.sh: the largest position and
velocity difference between the GPU step and its CPU reference, relative to the largest component
of the reference's state, against the step, one line per grid and iteration count, log scale. Also
prints each run's figures after 1, 10 and 100 steps and at its last step. Any python3 runs it:
without matplotlib it runs itself again with Debian's /usr/bin/python3 (debian_python.py).
"""
import csv
import sys
from collections import defaultdict

sys.dont_write_bytecode = True  # no __pycache__ of debian_python in the tree
import debian_python  # noqa: E402

debian_python.need("matplotlib")
import matplotlib  # noqa: E402

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# Differences of exactly 0 cannot be drawn on a log scale; they are drawn at this floor.
FLOOR = 1e-13
REPORTED_STEPS = (1, 10, 100)


def read_runs(path):
    runs = defaultdict(list)
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            key = (int(row["grid"]), int(row["iterations"]))
            runs[key].append(
                (int(row["step"]), float(row["position_relative"]), float(row["velocity_relative"]),
                 float(row["position_m"]), float(row["velocity_m_per_s"])))
    return dict(sorted(runs.items()))


def report(runs):
    print("grid iterations step position_m position_rel velocity_m_per_s velocity_rel")
    for (grid, iterations), rows in runs.items():
        last = rows[-1][0]
        for step, prel, vrel, pabs, vabs in rows:
            if step in REPORTED_STEPS or step == last:
                print(f"{grid} {iterations} {step} {pabs:.2e} {prel:.2e} {vabs:.2e} {vrel:.2e}")


def draw(runs, png):
    grids = sorted({g for g, _ in runs})
    counts = sorted({i for _, i in runs})
    colours = dict(zip(grids, ["tab:blue", "tab:orange", "tab:green", "tab:red", "tab:purple"]))
    styles = dict(zip(counts, ["-", "--", ":", "-."]))
    fig, axes = plt.subplots(1, 2, figsize=(12, 5), sharey=True)
    for ax, column, title in ((axes[0], 1, "positions"), (axes[1], 2, "velocities")):
        for (grid, iterations), rows in runs.items():
            ax.plot([r[0] for r in rows], [max(r[column], FLOOR) for r in rows],
                    color=colours[grid], linestyle=styles[iterations], linewidth=1.4,
                    label=f"{grid} x {grid}, {iterations} iterations")
        ax.set_yscale("log")
        ax.set_xlabel("step")
        ax.set_title(f"GPU - CPU reference, {title}", fontsize=13)
        ax.grid(True, which="major", alpha=0.3)
    axes[0].set_ylabel("largest difference / largest value", fontsize=12)
    axes[1].legend(fontsize=9, loc="lower right")
    fig.tight_layout()
    fig.savefig(png, dpi=100)


def main():
    if sys.argv[1:] == ["--help"]:
        print(__doc__)
        return
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    runs = read_runs(sys.argv[1])
    report(runs)
    draw(runs, sys.argv[2])


if __name__ == "__main__":
    main()
