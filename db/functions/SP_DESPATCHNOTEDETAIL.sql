-- The lines of an order's despatch note: per DU and style, the sizes in SIZESORT
-- order, four to a line, each size position as "size / quantity"; LINEQTY is the
-- line's quantity. HUCOUNT is the order's number of despatched DUs.
CREATE OR REPLACE FUNCTION SP_DESPATCHNOTEDETAIL(iorderid integer)
RETURNS TABLE (HUCOUNT integer, HUNO varchar, STYLENO varchar, STYLEDESC varchar,
               SIZEQTY1 varchar, SIZEQTY2 varchar, SIZEQTY3 varchar, SIZEQTY4 varchar,
               LINEQTY integer, INVOICENO varchar, SERIALCONTROLLED integer)
LANGUAGE sql STABLE
AS $$
WITH d AS (
    SELECT sd.HUID, sd.HUNO, p.STYLENO, p.STYLEDESC, p.SIZESORT,
           coalesce(nullif(trim(p.SIZECODE), ''), p.SIZEDESC) AS SIZETEXT,
           sum(sd.UNITQTY)::integer AS QTY, max(p.SERIALCONTROLLED) AS SERIALCONTROLLED
      FROM STOCKDESPATCHED sd
      JOIN ITEMS i ON i.ITEMID = sd.ITEMID
      JOIN PRODUCTMASTER p ON p.PRODUCTID = i.PRODUCTID
     WHERE sd.ORDERID = iorderid
     GROUP BY sd.HUID, sd.HUNO, p.STYLENO, p.STYLEDESC, p.SIZESORT, 6
), n AS (
    SELECT d.*, (row_number() OVER (PARTITION BY d.HUID, d.STYLENO, d.STYLEDESC
                                    ORDER BY d.SIZESORT NULLS LAST, d.SIZETEXT) - 1)::integer AS POS,
           coalesce(d.SIZETEXT || ' / ', '') || d.QTY AS CELL
      FROM d
)
SELECT (SELECT count(DISTINCT x.HUID) FROM STOCKDESPATCHED x WHERE x.ORDERID = iorderid)::integer,
       n.HUNO, n.STYLENO, n.STYLEDESC,
       max(CASE WHEN n.POS % 4 = 0 THEN n.CELL END)::varchar,
       max(CASE WHEN n.POS % 4 = 1 THEN n.CELL END)::varchar,
       max(CASE WHEN n.POS % 4 = 2 THEN n.CELL END)::varchar,
       max(CASE WHEN n.POS % 4 = 3 THEN n.CELL END)::varchar,
       sum(n.QTY)::integer,
       NULL::varchar,
       max(n.SERIALCONTROLLED)::integer
  FROM n
 GROUP BY n.HUID, n.HUNO, n.STYLENO, n.STYLEDESC, n.POS / 4
 ORDER BY n.HUNO, n.STYLENO NULLS FIRST, n.STYLEDESC NULLS FIRST, n.POS / 4
$$;
