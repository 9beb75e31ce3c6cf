// Which account the page works for. Work begun for one account, such as a
// restore of its unsent files, may answer after that account has gone; it
// compares the session generation it began in with the current one, which
// every end of an account's session moves on.
let signedInUserId = null;
let generation = 0;

export function accountGeneration() {
  return generation;
}

// session: the answer of login or check_session.
export function accountSignedIn(session) {
  signedInUserId = session?.user_id ?? null;
}

// A session that expired ends in the sign-in view without a sign-out, and
// anyone may sign in there. An answer that names no account is taken for
// another's: keeping a batch that is not the user's is the worse mistake.
export function isAnotherAccount(session) {
  return signedInUserId !== null && session?.user_id !== signedInUserId;
}

export function accountSignedOut() {
  signedInUserId = null;
  generation += 1;
}
