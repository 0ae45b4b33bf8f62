import React from 'react';

export function Counter({ start }) {
  const [n, setN] = React.useState(start);
  if (n < limit && a > b) setN(0);
  const re = /<p>/g;
  return (
    <div className="counter" data-n={n}>
      <button onClick={() => setN(n + 1)}>Add</button>
      <Label text={`count ${n}`} />
      {n > 3 ? <b>many</b> : null}
    </div>
  );
}
