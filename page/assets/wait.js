// A wait that something may cut short: `done` settles after ms, or at once
// when `wake` is called.
export function startWait(ms) {
  let wake;
  const done = new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    wake = () => {
      clearTimeout(timer);
      resolve();
    };
  });
  return { done, wake };
}
