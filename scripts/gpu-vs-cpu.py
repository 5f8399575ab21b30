"""Usage: python3 scripts/gpu-vs-cpu.py CSV PNG

Draws docs/gpu-vs-cpu.png from the CSV of scripts/compare-gpu-cpu.sh: the largest position and
velocity difference between the GPU step and its CPU reference, relative to the largest component
of the reference's state, against the step, log scale: one row of panels per grid, one line per
iteration count, each with markers of its own set apart along it, so that lines lying on top of
each other still show, and the bounds that vevra_bench_test holds the 10 x 10 sheet to. Also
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


# What tests/bench/vevra/vevra_bench_test.cpp holds (kPositionBound, kVelocityBound): the 10 x 10
# sheet at its own 30 iterations, over its first 100 steps, relative as the panels are.
TEST_GRID = 10
TEST_ITERATIONS = 30
TEST_STEPS = 100
TEST_BOUNDS = {"positions": 1e-6, "velocities": 1e-3}

MARKERS = ["o", "s", "^", "D", "v"]
STYLES = ["-", "--", ":", "-."]
COLOURS = ["tab:blue", "tab:orange", "tab:green", "tab:red", "tab:purple"]
MARK_EVERY = 30  # steps between two markers of a line; the lines' markers are set apart


def draw(runs, png):
    grids = sorted({g for g, _ in runs})
    counts = sorted({i for _, i in runs})
    fig, axes = plt.subplots(len(grids), 2, figsize=(12, 3.3 * len(grids) + 0.8), sharex=True,
                             sharey="col", squeeze=False)
    for row, grid in enumerate(grids):
        for column, quantity in ((1, "positions"), (2, "velocities")):
            ax = axes[row][column - 1]
            for n, iterations in enumerate(counts):
                rows = runs.get((grid, iterations))
                if not rows:
                    continue
                ax.plot([r[0] for r in rows], [max(r[column], FLOOR) for r in rows],
                        color=COLOURS[n % len(COLOURS)], linestyle=STYLES[n % len(STYLES)],
                        linewidth=1.3, marker=MARKERS[n % len(MARKERS)], markersize=5,
                        markerfacecolor="none",
                        markevery=(n * MARK_EVERY // len(counts), MARK_EVERY),
                        label=f"{iterations} iterations")
            if grid == TEST_GRID and TEST_ITERATIONS in counts:
                ax.hlines(TEST_BOUNDS[quantity], 1, TEST_STEPS, colors="black", linewidth=2,
                          label=f"the test's bound ({TEST_ITERATIONS} iterations, steps 1 to "
                                f"{TEST_STEPS})")
            ax.set_yscale("log")
            ax.set_title(f"{grid} x {grid}: GPU - CPU reference, {quantity}", fontsize=12)
            ax.grid(True, which="major", alpha=0.3)
            ax.legend(fontsize=8, loc="lower right")
            if column == 1:
                ax.set_ylabel("largest difference / largest value", fontsize=10)
            if row == len(grids) - 1:
                ax.set_xlabel("step")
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
