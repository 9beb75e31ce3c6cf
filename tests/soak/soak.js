// A seeded, randomized soak of the real app against the development backend
// with chaos: see README.md (The soak). Prints the seed first; exits 1 when a
// check fails, printing what replays and explains the run.
import { mkdir, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import {
  arrivalsWhereAskedFor, batchCountsAddUp, noUnexplainedDuplicates, nothingLeftOver, recordMatchesArrivals,
  requiredSendsArrived,
} from './checks.js';
import { keptUploads } from './kept-list.js';
import { chaosDecisions, figures } from './report.js';
import { Soak } from './soak-run.js';

const USAGE = 'usage: tests/soak/run.sh --files N --kills K --seed S [--accounts 1|2] [--rate R] [--verbose]';

function readOptions() {
  const { values } = parseArgs({
    options: {
      files: { type: 'string', default: '40' },
      kills: { type: 'string', default: '2' },
      seed: { type: 'string' },
      accounts: { type: 'string', default: '1' },
      rate: { type: 'string', default: '0.2' },
      verbose: { type: 'boolean', default: false },
    },
  });
  const options = {
    files: Number(values.files),
    kills: Number(values.kills),
    seed: values.seed ?? String(Math.floor(Math.random() * 2 ** 32)),
    accounts: Number(values.accounts),
    rate: values.rate,
    verbose: values.verbose,
  };
  const whole = (n) => Number.isInteger(n) && n >= 0;
  if (!whole(options.files) || !whole(options.kills) || ![1, 2].includes(options.accounts) || !/^\d+$/.test(options.seed)) {
    throw new Error(USAGE);
  }
  return options;
}

// Generous: a file the backend fails again and again waits up to two
// minutes between the page's attempts.
const settleLimitMs = (files) => Math.max(5 * 60000, files * 1000);

async function finalState(soak) {
  const seen = await soak.app.look();
  const history = await soak.app.uploadHistory();
  const keptPaths = (await keptUploads(soak.stateFolder)).map((upload) => upload.filePath);
  await soak.app.kill();
  await soak.startAgain();
  const afterRestart = await soak.app.look();
  return { seen, history, keptPaths, offerAfterRestart: afterRestart.offer };
}

function verdict(soak, arrivals, final) {
  const duplicates = noUnexplainedDuplicates(soak.ledger, arrivals);
  const recordStartsAt = soak.ledger.signOuts.at(-1)?.arrivalsBefore ?? 0;
  const findings = [
    ...arrivalsWhereAskedFor(soak.ledger, arrivals),
    ...requiredSendsArrived(soak.ledger, arrivals),
    ...duplicates.findings,
    ...recordMatchesArrivals(soak.ledger, arrivals, { account: soak.account.email, history: final.history, recordStartsAt }),
    ...batchCountsAddUp(soak.batchEnds),
    ...nothingLeftOver({ offerShown: final.seen.offer, keptPaths: final.keptPaths, offerAfterRestart: final.offerAfterRestart }),
  ];
  return { findings, explained: duplicates.explained };
}

async function main() {
  const options = readOptions();
  console.log(`soak seed ${options.seed}: ${options.files} files, ${options.kills} kills, ${options.accounts} account(s), chaos rate ${options.rate}`);
  const started = Date.now();
  const soak = new Soak(options);
  let failure = null;
  let findings = [];
  let explained = [];
  let arrivals = [];
  try {
    await soak.setUp();
    await soak.act();
    if (!(await soak.settle(settleLimitMs(options.files)))) findings.push('the window still had work after the settling time');
    arrivals = await soak.arrivals();
    const judged = verdict(soak, arrivals, await finalState(soak));
    findings = [...findings, ...judged.findings];
    explained = judged.explained;
  } catch (error) {
    failure = error;
  }
  const decisions = chaosDecisions(soak.server?.logLines() ?? []);
  const folder = join(process.env.SOAK_OUTPUT ?? tmpdir(), `corvane-soak-${options.seed}`);
  await mkdir(folder, { recursive: true });
  await writeFile(join(folder, 'actions.log'), `${soak.actionLog.join('\n')}\n`);
  await writeFile(join(folder, 'backend.log'), `${(soak.server?.logLines() ?? []).join('\n')}\n`);
  await soak.tearDown();

  for (const line of figures({ soak, arrivals, decisions, explained, seconds: (Date.now() - started) / 1000 })) console.log(line);
  console.log(`action log and backend log: ${folder}`);
  if (!failure && findings.length === 0) {
    console.log(`soak seed ${options.seed}: passed`);
    return;
  }
  console.log(`soak seed ${options.seed}: FAILED`);
  if (failure) console.log(failure.stack);
  for (const finding of findings) console.log(`  ${finding}`);
  console.log('-- actions --');
  console.log(soak.actionLog.join('\n'));
  console.log('-- backend decisions --');
  console.log(decisions.join('\n'));
  console.log(`replay: tests/soak/run.sh --files ${options.files} --kills ${options.kills} --seed ${options.seed} --accounts ${options.accounts} --rate ${options.rate}`);
  process.exitCode = 1;
}

await main();
