-- For the bin age and bin status reports: moves into and out of the first Northgate bins
-- over the last weeks and one HU count, by Olu. Marked so the file loads once; the bins,
-- their units and the open routes come from the rest of the demo.
INSERT INTO MOVEMENTS (TRANDATE, TRANUID, TRANTYPEID, TRANQTY, FROMBINID, TOBINID, NOTE1)
SELECT date_trunc('day', now()) - b.days * interval '1 day' + interval '9 hours', 103, b.trantype, 1,
       CASE WHEN b.outward THEN b.BINID END, CASE WHEN b.outward THEN NULL ELSE b.BINID END, 'Bin age demo'
  FROM (SELECT x.BINID, (row_number() OVER (ORDER BY x.BINID))::int AS n FROM BINS x ORDER BY x.BINID LIMIT 6) AS f
  CROSS JOIN LATERAL (SELECT f.BINID, f.n * 4 AS days, 110 AS trantype, f.n % 2 = 0 AS outward
                      UNION ALL SELECT f.BINID, 1, 112, false WHERE f.n = 1) AS b
 WHERE NOT EXISTS (SELECT 1 FROM MOVEMENTS y WHERE y.NOTE1 = 'Bin age demo');
