#!/usr/bin/env python3
"""Cycle bounds of the render's inner loop from llvm-mca.

Reads the assembly of render_loop.cpp (one file per flavour), takes from it
the steady-state cycle of the held render's four-sample loop
(kvRenderInteriorHeld, the engine's renderInteriorHeld out of line) and of the envelope recursion (kvEnvelopeRecursion),
runs each through llvm-mca for every CPU model named, and writes a table:
cycles per sample of each, their ratio, the render's throughput bound, and
the critical sequence llvm-mca names for the render. Then the block's fixed
part: the straight path a held note at a settled gain takes through each
piece (kvBlockFixed*), its cycles for one pass, and what they come to a
sample at blocks of 32, 64 and 512 against the recursion.

Usage: render_bounds.py --mca LLVM_MCA --out FILE --cpus znver2,znver3,skylake
                        FLAVOUR=ASM [FLAVOUR=ASM ...]
"""
import argparse
import re
import subprocess
import sys

ITERATIONS = 300


def function_lines(lines, pattern):
    """The instruction lines of the first function whose name matches."""
    start = next((i for i, l in enumerate(lines) if re.match(r'^(_Z\w*%s\w*):' % pattern, l)), None)
    if start is None:
        sys.exit('render_bounds: no function matching %r in the assembly' % pattern)
    name = lines[start].split(':')[0]
    end = next(i for i in range(start, len(lines)) if re.match(r'\s+\.size\s+' + re.escape(name) + r',', lines[i]))
    return lines[start + 1:end]


def basic_blocks(body):
    """[(label, instructions, jump target, conditional)] in layout order."""
    blocks, label, ins = [], None, []
    for l in body:
        m = re.match(r'^(\.L\w+):', l)
        if m:
            if ins or label:
                blocks.append((label, ins, None, False))
            label, ins = m.group(1), []
            continue
        s = l.strip()
        if not s or s.startswith('.') or s.startswith('#'):
            continue
        j = re.match(r'(j\w+)\s+(\.L\w+)', s)
        if j:
            blocks.append((label, ins, j.group(2), j.group(1) != 'jmp'))
            label, ins = None, []
        elif s.startswith('ret'):
            blocks.append((label, ins + [l], 'ret', False))
            label, ins = None, []
        else:
            ins.append(l)
    blocks.append((label, ins, None, False))
    return blocks


def block_graph(body):
    """The basic blocks of body and the function that gives a block's
    successors (by index): its jump's target, and the next block when the
    jump is conditional or there is none."""
    blocks = basic_blocks(body)
    at = {b[0]: i for i, b in enumerate(blocks) if b[0]}

    def successors(i):
        _, _, target, cond = blocks[i]
        out = [at[target]] if target in at else []
        if (target is None or cond) and i + 1 < len(blocks):
            out.append(i + 1)
        return out

    return blocks, successors


def steady_cycle(body):
    """The longest path of blocks from a loop's head back to it: what one
    iteration runs when every test passes, as straight-line code."""
    blocks, successors = block_graph(body)

    best = (0, [])

    def walk(head, i, path, size):
        nonlocal best
        for n in successors(i):
            if n == head:
                if size > best[0]:
                    best = (size, list(path))
            elif n > head and n not in path:
                path.append(n)
                walk(head, n, path, size + len(blocks[n][1]))
                path.pop()

    for i in range(len(blocks)):
        for h in successors(i):
            if h <= i:
                walk(h, h, [h], len(blocks[h][1]))
    if not best[1]:
        sys.exit('render_bounds: no loop found')
    return [l for b in best[1] for l in blocks[b][1]]


# The fixed part's pieces and the path a held note at a settled gain takes
# through each: the shortest (nothing recomputed, the mode already right) or
# the longest (the meter's conversion of an envelope that is not silent).
FIXED_PIECES = [('kvBlockFixedShell', min, 'process call: mode switch, hand-off flag (nothing to hand over)'),
                ('kvBlockFixedEngine', min, 'engine before the loop: rate, refresh, step, settled'),
                ('kvBlockFixedLevel', max, 'engine after the loop: the meter\'s dB')]


def straight_path(body, choose):
    """The instructions of one path from the function's entry to a return,
    the shortest or the longest (`choose` min or max) by instruction count,
    jumps and the return left out."""
    blocks, successors = block_graph(body)

    memo = {}
    # A piece has no loop: its blocks form an acyclic graph, laid out in any
    # order (a skip may jump to a block placed after the return).
    def best(i):
        if i not in memo:
            memo[i] = None  # a cycle, were there one, would find no path here
            own = [l for l in blocks[i][1] if not l.strip().startswith('ret')]
            ends = blocks[i][2] == 'ret'
            tails = [best(n) for n in successors(i)]
            options = ([[]] if ends or not successors(i) else []) + [t for t in tails if t is not None]
            memo[i] = own + choose(options, key=len) if options else None
        return memo[i]

    path = best(0)
    if path is None:
        sys.exit('render_bounds: no path to a return')
    return path


def mca_once(llvm_mca, cpu, code):
    """Cycles of one pass of straight-line code."""
    out = subprocess.run([llvm_mca, '-mcpu=' + cpu, '-iterations=1'], input='\n'.join(code) + '\n', capture_output=True,
                         text=True, check=True).stdout
    return int(re.search(r'Total Cycles:\s+(\d+)', out).group(1))


def mca(llvm_mca, cpu, code):
    """(cycles per iteration, block throughput, critical sequence)."""
    out = subprocess.run([llvm_mca, '-mcpu=' + cpu, '-iterations=%d' % ITERATIONS, '-bottleneck-analysis'],
                         input='\n'.join(code) + '\n', capture_output=True, text=True, check=True).stdout
    cycles = int(re.search(r'Total Cycles:\s+(\d+)', out).group(1)) / ITERATIONS
    rthroughput = float(re.search(r'Block RThroughput:\s+([\d.]+)', out).group(1))
    critical = []
    m = re.search(r'Critical sequence based on the simulation:\n(.*?)\n\n\n', out, re.S)
    if m:
        for l in m.group(1).splitlines():
            if '+---->' in l or '+----<' in l:
                text = re.sub(r'\s+', ' ', l.split('.', 1)[1]).strip()
                ins, _, why = text.partition('##')
                why = re.sub(r'\s*\[.*\]', '', why).strip().lower()
                critical.append('%-34s %s' % (ins.strip(), why))
    return cycles, rthroughput, critical


def samples_per_iteration(code):
    """One meter step, one compare of the envelope, per sample."""
    return sum(1 for l in code if re.match(r'\s+(v?cmp(le|nlt)p?s|v?cmpps)\b', l))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--mca', required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--cpus', default='znver2,znver3,skylake')
    ap.add_argument('asm', nargs='+', help='FLAVOUR=path of render_loop.cpp compiled with -S')
    args = ap.parse_args()
    cpus = args.cpus.split(',')
    rows = ['llvm-mca bounds of the held render\'s four-sample loop against the envelope recursion',
            '(cycles per sample; the render\'s loop does four samples an iteration)', '']
    rows.append('%-9s %-9s %7s %7s %7s %11s' % ('flavour', 'cpu', 'render', 'recur.', 'ratio', 'throughput'))
    notes = []
    for item in args.asm:
        flavour, path = item.split('=', 1)
        lines = open(path).read().splitlines()
        render = steady_cycle(function_lines(lines, 'kvRenderInteriorHeld'))
        recursion = steady_cycle(function_lines(lines, 'kvEnvelopeRecursion'))
        n = samples_per_iteration(render)
        if n != 4 or samples_per_iteration(recursion) != 1:
            sys.exit('render_bounds: expected four meter steps in the render loop and one in the recursion, '
                     'found %d and %d' % (n, samples_per_iteration(recursion)))
        for cpu in cpus:
            rc, rt, critical = mca(args.mca, cpu, render)
            ec, _, _ = mca(args.mca, cpu, recursion)
            rows.append('%-9s %-9s %7.2f %7.2f %6.2fx %11.2f' % (flavour, cpu, rc / n, ec, rc / n / ec, rt / n))
            if flavour == args.asm[0].split('=', 1)[0]:
                notes.append('')
                notes.append('%s, %s flavour: %d instructions an iteration; the critical sequence llvm-mca names:' %
                             (cpu, flavour, len(render)))
                notes += ['  ' + c for c in critical] or ['  (none)']
    rows += ['', 'throughput: the bound from the instructions\' resources alone (llvm-mca Block RThroughput / 4)']

    # The fixed part, and the whole block's bound at each size: the loop's
    # cycles a sample plus the fixed part spread over the block.
    rows += ['', 'llvm-mca bounds of the block\'s fixed part (cycles of one pass; a held note at a settled gain)', '']
    sizes = (32, 64, 512)
    rows.append('%-9s %-9s %7s %7s %7s %7s  %s' % ('flavour', 'cpu', 'shell', 'before', 'after', 'total',
                                                   '  '.join('block %-3d' % n for n in sizes)))
    for item in args.asm:
        flavour, path = item.split('=', 1)
        lines = open(path).read().splitlines()
        render = steady_cycle(function_lines(lines, 'kvRenderInteriorHeld'))
        recursion = steady_cycle(function_lines(lines, 'kvEnvelopeRecursion'))
        pieces = [straight_path(function_lines(lines, name), choose) for name, choose, _ in FIXED_PIECES]
        for cpu in cpus:
            cycles = [mca_once(args.mca, cpu, p) for p in pieces]
            total = sum(cycles)
            loop = mca(args.mca, cpu, render)[0] / 4
            rec = mca(args.mca, cpu, recursion)[0]
            ratios = ['%8.2fx' % ((loop + total / n) / rec) for n in sizes]
            rows.append('%-9s %-9s %7d %7d %7d %7d  %s' % (flavour, cpu, cycles[0], cycles[1], cycles[2], total,
                                                           ' '.join(ratios)))
    rows += ['', 'shell, before, after: ' + '; '.join(
        '%s (%s)' % (what, name) for name, _, what in FIXED_PIECES)]
    rows += ['block N: (the loop\'s cycles a sample + total / N) over the recursion\'s, the block\'s bound at that size;',
             'the host\'s own calls (events, parameter and Level lists) are not in it']
    rows += notes
    open(args.out, 'w').write('\n'.join(rows) + '\n')
    print('\n'.join(rows[:4 + len(args.asm) * len(cpus)]))
    fixed = rows.index('llvm-mca bounds of the block\'s fixed part (cycles of one pass; a held note at a settled gain)')
    print('\n'.join(rows[fixed:fixed + 3 + len(args.asm) * len(cpus)]))


if __name__ == '__main__':
    main()
