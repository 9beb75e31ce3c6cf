// One soak: the backend with chaos, a person's home with its keyring, the
// app, and the person's seeded actions on it; what happened is kept in the
// ledger and the action log for the checks and the report.
import { readdir, rm } from 'node:fs/promises';
import { join } from 'node:path';

import { createUserHome, launchApp, until } from '../e2e/support/app.js';
import { startDevServer } from '../e2e/support/devserver.js';
import { startSecretService } from '../e2e/support/secret-service.js';
import { sleep } from '../e2e/support/upload-setting.js';
import { ACTIONS, KILL } from './actions.js';
import { AppUnderTest } from './app-under-test.js';
import { FileFactory } from './fixtures.js';
import { keptUploads } from './kept-list.js';
import { Ledger } from './ledger.js';
import { createRandom } from './random.js';

// A kill is now and then a power cut: the reboot after it empties the
// temporary folder, where the app keeps the files it unpacked.
const REBOOT_SHARE = 0.3;
// Longer than the backend holds any answer (the slowest is 2.5 s), so that
// whatever was on its way when the app went has arrived or never will.
const SETTLE_AFTER_LOSS_MS = 3500;
const BATCH_WAIT_MS = 120000;
const PROGRESS_EVERY = 100;
const SECOND_ACCOUNT = { email: 'second@corvane.local', password: 'second-soak-password' };

export class Soak {
  ledger = new Ledger();
  // One line a step: "step 12 +3.4s drop a ZIP: ..." or "... skipped".
  actionLog = [];
  batchEnds = [];
  counts = new Map();
  #started = Date.now();
  #options;
  #random;
  #killsAt;
  #step = 0;
  #dropped = 0;
  #account = 0;
  #offered = [];
  #cleanups = [];

  constructor(options) {
    this.#options = options;
    this.#random = createRandom(options.seed);
    this.#killsAt = this.#planKills();
  }

  #planKills() {
    const random = this.#random.fork('kills');
    const { files, kills } = this.#options;
    return Array.from({ length: kills }, () => random.int(1, Math.max(1, files))).sort((a, b) => a - b);
  }

  async setUp() {
    const home = await createUserHome();
    this.#cleanups.push(() => home.remove());
    const chaos = `${this.#options.seed}:${this.#options.rate}`;
    const accountArgs = this.#options.accounts > 1 ? ['--account', `${SECOND_ACCOUNT.email}:${SECOND_ACCOUNT.password}`] : [];
    const [server, secrets] = await Promise.all([
      startDevServer({ args: ['--chaos', chaos, ...accountArgs] }),
      startSecretService(home),
    ]);
    this.#cleanups.push(() => server.stop(), () => secrets.stop());
    this.server = server;
    this.accounts = [{ email: server.email, password: server.password }, SECOND_ACCOUNT].slice(0, this.#options.accounts);
    this.stateFolder = join(home.dirs.XDG_STATE_HOME, 'corvane');
    this.temporaryFolder = home.dirs.TMPDIR;
    this.factory = new FileFactory(join(home.root, 'documents'), this.#random.fork('content'));
    this.app = new AppUnderTest(() => launchApp({ home, apiBaseUrl: server.baseUrl, sessionBus: secrets.address }));
    this.#cleanups.push(() => this.app.stop());
    await this.app.start();
    await this.app.signIn(this.account);
  }

  async tearDown() {
    for (const cleanup of this.#cleanups.reverse()) await cleanup().catch(() => {});
  }

  get account() {
    return this.accounts[this.#account];
  }

  get elapsed() {
    return `+${((Date.now() - this.#started) / 1000).toFixed(1)}s`;
  }

  arrivals() {
    return this.server.uploads();
  }

  // The person's actions until the files are dropped and the kills made.
  async act() {
    const choices = this.#random.fork('choices');
    while (this.#dropped < this.#options.files || this.#killsAt.length > 0) {
      this.#step += 1;
      const random = this.#random.fork(`step ${this.#step}`);
      if (this.#killsAt.length > 0 && this.#dropped >= this.#killsAt[0]) {
        this.#killsAt.shift();
        await this.#perform(KILL, () => this.kill(random));
        continue;
      }
      const action = choices.weighted(ACTIONS, (entry) => entry.weight);
      const seen = await this.app.look();
      if (!action.ready(seen)) {
        this.#count(action.name, 'skipped');
        this.actionLog.push(`step ${this.#step} ${this.elapsed} ${action.name}: skipped`);
        continue;
      }
      await this.#perform(action.name, () => action.run(this, random, seen));
      this.batchEnds.push(...(await this.app.batchEnds()));
      // A person takes a moment between two things they do.
      await sleep(random.int(0, 600));
    }
  }

  async #perform(name, run) {
    const said = await run();
    this.#count(name, 'done');
    this.actionLog.push(`step ${this.#step} ${this.elapsed} ${name}: ${said}`);
    if (this.#options.verbose || this.#step % PROGRESS_EVERY === 0) console.log(this.actionLog.at(-1));
  }

  #count(name, how) {
    const counted = this.counts.get(name) ?? { done: 0, skipped: 0 };
    counted[how] += 1;
    this.counts.set(name, counted);
  }

  async dropNew(kind, count) {
    const { dropped, files } = await this.factory[kind](count);
    const seen = await this.app.look();
    const accepted = await this.app.drop(dropped);
    if (!accepted) throw new Error(`the window refused a drop of ${dropped.join(', ')}`);
    this.ledger.dropped(files, { account: this.account.email, graph: seen.graph, step: this.#step });
    this.#dropped += files.length;
    return `${files.length} files into ${seen.graph}${seen.busy ? ' while a batch runs' : ''}: ${files.map((f) => f.name).join(' ')}`;
  }

  async cancelFile(path) {
    const clicked = await this.app.cancelRow(path);
    const sends = this.ledger.sendsOfPath(path, this.account.email);
    if (clicked) this.ledger.makeOptional(sends, `its row cancelled at step ${this.#step}`);
    return `${sends.map((send) => send.file.name).join(' ') || path}${clicked ? '' : ' (its row had gone)'}`;
  }

  // The batch's rows tell its files from those waiting for the next batch.
  // When the window had not laid out every row, the soak cannot tell them
  // apart and lets any file not yet arrived stay away.
  async cancelBatch() {
    const left = await this.app.cancelBatch();
    if (!left) return 'the batch had ended';
    const why = `batch cancelled at step ${this.#step}`;
    if (left.complete) {
      const stopped = left.rows.filter((row) => row.status === 'cancelled' || row.status === 'uploading');
      this.ledger.makeOptional(stopped.flatMap((row) => this.ledger.sendsOfPath(row.path, this.account.email)), why);
      return `${stopped.length} of its ${left.rows.length} files stopped`;
    }
    const offered = new Set(this.#offered);
    const waiting = this.ledger.outstanding(this.account.email, await this.arrivals()).filter((s) => !offered.has(s));
    this.ledger.makeOptional(waiting, why);
    return `rows short of the batch: ${waiting.length} files not yet arrived may stay away`;
  }

  // A file the person dropped before, again, while no batch runs: the graph
  // has it when this account's record says it was uploaded there, and then
  // it is not sent again; else it is, once more.
  async dropAgain(random) {
    const seen = await this.app.look();
    const history = await this.app.uploadHistory();
    const inGraph = new Set(history.filter((e) => e.outcome === 'uploaded' && e.graphId === seen.graph).map((e) => e.sha256));
    const arrived = new Set((await this.arrivals()).filter((a) => a.account === this.account.email).map((a) => a.sha256));
    const candidates = [...this.ledger.files.values()].filter((file) => !file.container?.endsWith('.zip') && arrived.has(file.sha256));
    if (candidates.length === 0) return `nothing of ${this.account.email} arrived yet`;
    // Mostly one the graph has, which the app should not send again.
    const known = candidates.filter((file) => inGraph.has(file.sha256));
    const file = random.pick(known.length > 0 && random.chance(0.7) ? known : candidates);
    if (!(await this.app.drop([file.path]))) throw new Error(`the window refused a drop of ${file.path}`);
    const skipped = inGraph.has(file.sha256);
    if (!skipped) this.ledger.askedFor(file, { account: this.account.email, graph: seen.graph, step: this.#step });
    return `${file.name} into ${seen.graph}, ${skipped ? 'which has it' : 'which has it not'}`;
  }

  // The files the last batch found already sent, sent again on purpose.
  async sendAnyway() {
    const seen = await this.app.look();
    const skipped = await this.app.sendAnyway();
    if (!skipped) return 'its rows were not all laid out: not clicked';
    for (const path of skipped) {
      for (const file of this.ledger.filesOfPath(path)) {
        this.ledger.askedFor(file, { account: this.account.email, graph: seen.graph, step: this.#step });
      }
    }
    return `${skipped.length} files into ${seen.graph}`;
  }

  async retryFailed() {
    return (await this.app.click('retry-failed')) ? 'clicked' : 'the button had gone';
  }

  async resume() {
    if (!(await this.app.click('resume-uploads'))) return 'the offer had gone';
    this.ledger.makeRequired(this.#offered, `resumed at step ${this.#step}`);
    const count = this.#offered.length;
    this.#offered = [];
    return `${count} files offered`;
  }

  async discard() {
    if (!(await this.app.click('discard-uploads'))) return 'the offer had gone';
    this.ledger.makeOptional(this.#offered, `discarded at step ${this.#step}`);
    const count = this.#offered.length;
    this.#offered = [];
    return `${count} files offered`;
  }

  async signOutAndIn(random) {
    const before = (await this.arrivals()).length;
    const signedOutAt = Date.now();
    const leaving = this.account;
    await this.app.signOut();
    this.ledger.makeOptional(this.ledger.outstanding(leaving.email, await this.arrivals()), `signed out at step ${this.#step}`);
    this.#offered = [];
    if (this.accounts.length > 1 && random.chance(0.5)) this.#account = 1 - this.#account;
    const attempts = await this.app.signIn(this.account);
    await sleep(Math.max(0, signedOutAt + SETTLE_AFTER_LOSS_MS - Date.now()));
    this.ledger.signOuts.push({ step: this.#step, account: leaving.email, arrivalsBefore: before, arrivalsAfter: (await this.arrivals()).length });
    return `${leaving.email} out, ${this.account.email} in (${attempts} attempts)`;
  }

  async chooseGraph(graph) {
    await this.app.chooseGraph(graph);
    return graph;
  }

  async wait(ms) {
    await sleep(ms);
    return `${ms} ms`;
  }

  async waitForBatch() {
    const ended = await until('the batch to end', () => this.app.look().then((seen) => !seen.busy), BATCH_WAIT_MS).catch(() => false);
    return ended ? 'it ended' : 'still running after two minutes';
  }

  async kill(random) {
    const reboot = random.chance(REBOOT_SHARE);
    await sleep(random.int(0, 1500));
    const arrivalsBefore = (await this.arrivals()).length;
    const outstanding = this.ledger.outstanding(this.account.email, await this.arrivals());
    await this.app.kill();
    if (reboot) await this.#emptyTemporaryFolder();
    await sleep(SETTLE_AFTER_LOSS_MS);
    const arrivals = await this.arrivals();
    this.ledger.kills.push({ step: this.#step, arrivalsBefore, arrivalsAfter: arrivals.length });
    await this.startAgain();
    const kept = new Set(this.#offered);
    const notKept = this.ledger.outstanding(this.account.email, arrivals).filter((s) => !kept.has(s) && outstanding.includes(s));
    for (const send of notKept) send.why.push(`not kept for the next start at kill step ${this.#step}`);
    return `${reboot ? 'with a reboot; ' : ''}${arrivals.length - arrivalsBefore} arrived after; ${this.#offered.length} kept; ${notKept.length} neither arrived nor kept`;
  }

  async #emptyTemporaryFolder() {
    for (const entry of await readdir(this.temporaryFolder)) {
      await rm(join(this.temporaryFolder, entry), { recursive: true, force: true });
    }
  }

  // A new start on the same home: signed in again by a person if the session
  // could not be restored, and the files it kept learnt.
  async startAgain() {
    await this.app.start();
    if (!(await this.app.look()).workspace) await this.app.signIn(this.account);
    const kept = await keptUploads(this.stateFolder);
    const sends = new Set(kept.flatMap((upload) => this.ledger.sendsOfPath(upload.filePath, this.account.email)));
    this.#offered = [...sends];
  }

  // The person's last care: whatever the window still has to do, let it,
  // signing in, resuming and retrying as asked, until it has nothing left.
  async settle(limitMs) {
    const deadline = Date.now() + limitMs;
    let quietSince = null;
    while (Date.now() < deadline) {
      const seen = await this.app.look();
      if (!seen.workspace) await this.app.signIn(this.account);
      else if (seen.offer !== null) await this.resume();
      else if (seen.retry) await this.retryFailed();
      if (seen.workspace && !seen.busy && seen.offer === null && !seen.retry) {
        quietSince ??= Date.now();
        if (Date.now() - quietSince > 2000) break;
      } else {
        quietSince = null;
      }
      this.batchEnds.push(...(await this.app.batchEnds()));
      await sleep(250);
    }
    await sleep(SETTLE_AFTER_LOSS_MS);
    this.batchEnds.push(...(await this.app.batchEnds()));
    return Date.now() < deadline;
  }
}
